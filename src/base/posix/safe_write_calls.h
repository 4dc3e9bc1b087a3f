// The system calls that change the files of a safe write on POSIX systems, made through one
// process-wide table so that a test can record their order or act between two of them.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

// Each entry behaves as the system call of its name; the table starts with the system's own.
struct SafeWriteSystemCalls {
  int (*openFile)(const char* path, int flags, mode_t mode);  // open(2)
  int (*closeFile)(int fd);                                   // close(2)
  int (*lockFile)(int fd, int operation);                     // flock(2)
  int (*syncFile)(int fd);                                    // fsync(2)
  int (*renameFile)(const char* from, const char* to);        // rename(2)
  int (*unlinkFile)(const char* path);                        // unlink(2)
  int (*statOpenFile)(int fd, struct stat* st);               // fstat(2)
  int (*statLink)(const char* path, struct stat* st);         // lstat(2)
};

// The table in use. Tests replace entries while no write runs and put the system's back after.
extern SafeWriteSystemCalls safeWriteCalls;
// The system's own functions, as the table starts.
SafeWriteSystemCalls systemSafeWriteCalls();
