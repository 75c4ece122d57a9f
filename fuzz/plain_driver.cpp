// A main for the fuzz targets without libFuzzer (builds for targets where it
// is missing, such as 32-bit ARM): passes every file named on the command line,
// and every file inside a folder named there, to LLVMFuzzerTestOneInput, one
// at a time. Options in libFuzzer's style ("-runs=0") are ignored. Exits
// non-zero when a file cannot be read or nothing was run; a crash, a failed
// check or an uncaught exception ends the run as it would under libFuzzer.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

bool runFile(const std::filesystem::path &path) {
	std::ifstream in(path, std::ios::binary);
	if (!in) {
		std::fprintf(stderr, "fuzz driver: cannot read %s\n", path.c_str());
		return false;
	}
	std::vector<uint8_t> input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	static const uint8_t none = 0;
	LLVMFuzzerTestOneInput(input.empty() ? &none : input.data(), input.size());
	return true;
}

} // namespace

int main(int argc, char **argv) {
	std::vector<std::filesystem::path> files;
	for (int i = 1; i < argc; ++i) {
		const std::string arg = argv[i];
		if (!arg.empty() && arg[0] == '-')
			continue;
		std::error_code ec;
		if (std::filesystem::is_directory(arg, ec)) {
			std::vector<std::filesystem::path> inside;
			for (const auto &entry : std::filesystem::directory_iterator(arg))
				if (entry.is_regular_file())
					inside.push_back(entry.path());
			std::sort(inside.begin(), inside.end());
			files.insert(files.end(), inside.begin(), inside.end());
		} else {
			files.emplace_back(arg);
		}
	}
	int run = 0;
	for (const auto &file : files) {
		if (!runFile(file))
			return 1;
		++run;
	}
	std::printf("fuzz driver: %d inputs run\n", run);
	return run > 0 ? 0 : 1;
}
