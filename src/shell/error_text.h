// The message of a JpegError code: text 653 + code for codes 2-14, 669 for code 20.
#pragma once

// TextId of the message for `code`, 0 when the code has none.
unsigned JpegErrorText(int code);
