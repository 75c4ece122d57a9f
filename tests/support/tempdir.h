#ifndef TESTS_SUPPORT_TEMPDIR_H
#define TESTS_SUPPORT_TEMPDIR_H

#include <filesystem>
#include <string>
#include <vector>

namespace TestSupport {

/** A fresh folder under the system's temporary directory, removed with the object. */
class TempDir {
public:
	TempDir();
	~TempDir();
	TempDir(const TempDir &) = delete;
	TempDir &operator=(const TempDir &) = delete;

	const std::filesystem::path &path() const { return _path; }
	std::string str() const { return _path.string(); }

	/** Writes a file (creating parent folders) and returns its full path. */
	std::filesystem::path write(const std::string &relative, const std::string &contents) const;
	std::filesystem::path write(const std::string &relative, const std::vector<unsigned char> &contents) const;

private:
	std::filesystem::path _path;
};

std::string readFile(const std::filesystem::path &path);

} // namespace TestSupport

#endif
