/*
 * Gives each test a private scratch folder under the system temporary directory, writes files into
 * it and reads them back as raw bytes.
 */
#include "support/tempdir.h"

#include <atomic>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace TestSupport {

TempDir::TempDir() {
	// The process id plus one counter shared by every TempDir keeps folder names apart across
	// parallel test processes and within one process.
	static std::atomic<int> counter{0};
	_path = std::filesystem::temp_directory_path() /
	        ("quarnel-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
	// Clears anything left by an earlier process that had the same id.
	std::filesystem::remove_all(_path);
	std::filesystem::create_directories(_path);
}

TempDir::~TempDir() {
	std::error_code ec;
	// The error_code overload keeps a failed removal from throwing out of the destructor.
	std::filesystem::remove_all(_path, ec);
}

std::filesystem::path TempDir::write(const std::string &relative, const std::string &contents) const {
	std::filesystem::path full = _path / relative;
	std::filesystem::create_directories(full.parent_path());
	std::ofstream out(full, std::ios::binary);
	out.write(contents.data(), (std::streamsize)contents.size());
	return full;
}

std::filesystem::path TempDir::write(const std::string &relative, const std::vector<unsigned char> &contents) const {
	return write(relative, std::string(contents.begin(), contents.end()));
}

std::string readFile(const std::filesystem::path &path) {
	std::ifstream in(path, std::ios::binary);
	std::ostringstream ss;
	ss << in.rdbuf();
	return ss.str();
}

} // namespace TestSupport
