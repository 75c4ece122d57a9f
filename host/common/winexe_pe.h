#ifndef COMMON_WINEXE_PE_H
#define COMMON_WINEXE_PE_H

#include "common/winexe.h"

#include <set>
#include <vector>

namespace Common {

class ByteCursor;

/** Resources of a 32- or 64-bit "PE" executable (PE32 and PE32+). */
class PEResources : public WinResources {
protected:
	bool readResourceTable() override;

private:
	struct Section {
		uint32 virtualAddress;
		uint32 rawSize;
		uint32 rawOffset;
	};

	/** The file offset of `size` bytes at `rva`; false when they are not all in the file. */
	bool rvaToFileOffset(uint32 rva, uint32 size, uint32 &fileOffset) const;
	void readDirectory(const ByteCursor &tree, uint32 dirOffset, int level, const WinResourceID *path,
	                   std::set<uint32> &visited);
	void readDataEntry(const ByteCursor &tree, uint32 entryOffset, const WinResourceID *path);

	std::vector<Section> _sections;
	uint32 _treeFileOffset = 0;
};

} // namespace Common

#endif
