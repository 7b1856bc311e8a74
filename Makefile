# The two entry points a newcomer needs: `make run` and `make test`.
BUILD_DIR := build

.PHONY: run test build deps test-deps

deps:
	@scripts/install-deps.sh

# The test tools (mingw-w64, Wine) come before the configure, which looks for them.
test-deps:
	@scripts/install-deps.sh --tests

build: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then cmake --preset default; fi
	@cmake --build --preset default

test: test-deps build
	@ctest --preset default

run: build
	@scripts/run-dev.sh
