# Entry points for people: `make run` starts the program under Wine, `make test` runs every test.
.PHONY: run test bench fuzz dist clean

run:
	@scripts/run.sh $(FOLDER)

test:
	@scripts/test.sh

bench:
	@scripts/bench.sh

fuzz:
	@QM_FUZZ_SECONDS=$${QM_FUZZ_SECONDS:-600} scripts/test.sh

dist:
	@scripts/dist.sh

clean:
	rm -rf build
