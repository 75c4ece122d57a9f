// Fuzzes the translated-image index: the input is "grumlets.en.idx". The
// stage text file it must match is the fixed kStageText (its MD5 is what the
// seeds carry). An accepted index must list only archive names and picture
// paths made of letters and digits, and each of its overlays is then applied
// to a small synthetic game archive: the rewrite either fails or gives a
// chunk of the size (or, for block lists, the shape) its mode promises.

#include "common/archive.h"
#include "common/memstream.h"
#include "common/textconsole.h"

#include "chunk_archive.h"
#include "image_translation.h"

#include "velmora_fuzz.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using Velmora::ImageTranslationArchive;

const char kStageText[] = "velmora fuzz stage text";
const uint32 kPictureWidth = 3;
const uint32 kPictureHeight = 2;

using VelmoraFuzz::check;

/**
 * A rebuilt block-list picture: the game's runs kept outside the picture's
 * rectangle, then one run per picture row; its runs fill the chunk exactly.
 */
void checkRebuiltBlockList(const Common::Array<byte> &chunk) {
	check(chunk.size() >= 2 + (kPictureWidth + 6) * kPictureHeight);
	const uint32 count = chunk[0] | (chunk[1] << 8);
	check(count >= kPictureHeight);
	uint32 at = 2;
	for (uint32 run = 0; run < count; ++run) {
		check(at + 6 <= chunk.size());
		const uint32 length = chunk[at + 4] | (chunk[at + 5] << 8);
		if (run + kPictureHeight >= count)
			check(length == kPictureWidth);
		at += 6 + length;
	}
	check(at == chunk.size());
}
using VelmoraFuzz::quiet;

void put16(std::vector<byte> &out, uint32 v) {
	out.push_back((byte)v);
	out.push_back((byte)(v >> 8));
}

void put32(std::vector<byte> &out, uint32 v) {
	put16(out, v & 0xFFFF);
	put16(out, v >> 16);
}

// A 3 x 2 8-bit picture with a 256-entry palette.
std::vector<byte> pictureFile() {
	std::vector<byte> out = {'B', 'M'};
	const uint32 dataOffset = 14 + 40 + 1024;
	put32(out, dataOffset + 8);
	put32(out, 0);
	put32(out, dataOffset);
	put32(out, 40);
	put32(out, kPictureWidth);
	put32(out, kPictureHeight);
	put16(out, 1);
	put16(out, 8);
	put32(out, 0);
	put32(out, 8);
	put32(out, 0);
	put32(out, 0);
	put32(out, 256);
	put32(out, 0);
	for (uint32 i = 0; i < 256; ++i)
		put32(out, (i * 0x010203u) & 0xFFFFFF);
	for (uint32 i = 0; i < 8; ++i)
		out.push_back((byte)(i * 31));
	return out;
}

/** Fixed members; any "images/..." name is a picture or a mask. */
class MemoryArchive : public Common::Archive {
public:
	std::map<std::string, std::vector<byte>> files;
	bool anyImage = false;

	const std::vector<byte> *find(const Common::Path &path) const {
		Common::String name = path.toString();
		name.toLowercase();
		auto it = files.find(name.c_str());
		if (it != files.end())
			return &it->second;
		if (anyImage && name.hasPrefix("images/")) {
			static const std::vector<byte> picture = pictureFile();
			static const std::vector<byte> mask = {0, 1, 1, 0, 1, 0};
			return name.hasSuffix(".bmp") ? &picture : &mask;
		}
		return nullptr;
	}
	bool hasFile(const Common::Path &path) const override { return find(path) != nullptr; }
	int listMembers(Common::ArchiveMemberList &) const override { return 0; }
	Common::ArchiveMemberPtr getMember(const Common::Path &path) const override {
		return hasFile(path) ? Common::ArchiveMemberPtr(new Common::GenericArchiveMember(path, *this))
		                     : Common::ArchiveMemberPtr();
	}
	Common::SeekableReadStream *createReadStreamForMember(const Common::Path &path) const override {
		const std::vector<byte> *bytes = find(path);
		return bytes ? new Common::MemoryReadStream(bytes->data(), (uint32)bytes->size()) : nullptr;
	}
};

void registerGameFiles() {
	static bool done = false;
	if (done)
		return;
	done = true;
	MemoryArchive *game = new MemoryArchive();
	game->files["resource.003"] = std::vector<byte>(kStageText, kStageText + strlen(kStageText));
	SearchMan.add("velmora-fuzz-game", game, 0, true);
}

// A 40-entry archive: chunk c holds c x 3 bytes, chunk 7 a 768-byte palette
// and chunk 9 a block-list picture; chunks 30 and up are absent.
const std::vector<byte> &gameArchive() {
	static std::vector<byte> file;
	if (!file.empty())
		return file;
	std::vector<std::vector<byte>> chunks(40);
	for (uint32 c = 1; c < 30; ++c)
		chunks[c].assign(c * 3, (byte)c);
	chunks[7].assign(768, 9);
	chunks[9].clear();
	put16(chunks[9], 2);
	for (uint32 r = 0; r < 2; ++r) {
		put16(chunks[9], 12);
		put16(chunks[9], 30 + r);
		put16(chunks[9], 3);
		chunks[9].insert(chunks[9].end(), {1, 2, 3});
	}
	uint32 offset = 320;
	for (uint32 c = 0; c < 40; ++c) {
		put32(file, offset);
		offset += (uint32)chunks[c].size();
	}
	for (uint32 c = 0; c < 40; ++c)
		put32(file, (uint32)chunks[c].size());
	for (uint32 c = 0; c < 40; ++c)
		file.insert(file.end(), chunks[c].begin(), chunks[c].end());
	return file;
}

bool isNameText(const Common::String &text) {
	for (char c : text) {
		if (!Common::isAlnum((byte)c) && c != '/' && c != '-' && c != '.')
			return false;
	}
	return text.find("..") == Common::String::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Common::setLogSink(quiet);
	if (size > 0x100000)
		return 0;
	registerGameFiles();

	MemoryArchive source;
	source.files["grumlets.en.idx"] = std::vector<byte>(data, data + size);
	source.anyImage = true;
	ImageTranslationArchive archive(&source);
	if (!archive.load("RESOURCE.003")) {
		check(archive.overlays().empty());
		check(!archive.hasFile("RESOURCE.A01"));
		return 0;
	}

	Common::ArchiveMemberList members;
	const int count = archive.listMembers(members);
	check(count == (int)members.size());
	for (const Common::ArchiveMemberPtr &member : members) {
		const Common::String name = member->getName();
		check(name.hasPrefix("RESOURCE.") && name.size() == 12 && isNameText(name));
		check(archive.hasFile(member->getPathInArchive()));
		check(archive.archiveMd5(name).size() == 32);
	}

	const std::vector<byte> &game = gameArchive();
	Common::MemoryReadStream stream(game.data(), (uint32)game.size());
	Velmora::ResourceChunkTable table;
	check(table.load(stream, 40));
	for (const ImageTranslationArchive::Overlay &overlay : archive.overlays()) {
		check(overlay.chunk < 40 && overlay.mode <= 2);
		check(overlay.paletteChunk < 40 || overlay.paletteChunk == 255);
		check(overlay.imagePath.hasPrefix("images/") && isNameText(overlay.imagePath));
		check(archive.hasFile(Common::Path(overlay.archiveName)));

		Common::Array<byte> chunk;
		if (!archive.readOriginalChunk(stream, table, overlay.chunk, chunk))
			continue;
		const uint32 before = chunk.size();
		if (!archive.applyImage(overlay, stream, table, chunk))
			continue;
		if (overlay.mode == ImageTranslationArchive::kModeBlockList)
			checkRebuiltBlockList(chunk);
		else
			check(chunk.size() == before);
	}
	return 0;
}
