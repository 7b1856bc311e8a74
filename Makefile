# The two entry points a newcomer needs: `make run` and `make test`.
BUILD_DIR := build

.PHONY: run test build deps

deps:
	@scripts/install-deps.sh

build: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then cmake --preset default; fi
	@cmake --build --preset default

test: build
	@ctest --preset default

run: build
	@scripts/run-dev.sh
