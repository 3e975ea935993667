# Convenience targets; each calls the script that does the work.
.PHONY: run test format build
run:
	@bash scripts/run.sh
test:
	@bash scripts/test.sh
format:
	@bash scripts/format.sh
build:
	@scripts/install-deps --run
	@cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build build -j "$$(nproc)"
