// Translation packages: "<gameid>-translation-<code>.dat" files in the game
// folder with translated scene and object strings and label maps.

#include "common/config-manager.h"
#include "common/debug.h"
#include "common/fs.h"
#include "common/language.h"
#include "common/textconsole.h"
#include "common/util.h"

#include "debug_channels.h"
#include "qorv2.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace Qorv2 {

namespace {

// One index record: the string table for scene or object `id` holds `count` strings starting at
// byte `offset` of the file.
struct IndexEntry {
	uint16 id;
	uint16 count;
	uint32 offset;
};

// From string index `from` onward, the indices of scene `scene` shift by `delta`.
struct DemoStringDelta {
	int scene;
	int from;
	int delta;
};

// Indexed by a demo translation's object id. It has 31 entries, so only ids 0-30 are remapped; for
// example, id 2 becomes 85.
const uint16 kDemoObjectIds[] = {0,   1,   85,  87,  96,  97,  6,   98,  99,  101, 102, 103, 12,  107, 108, 15,
                                 109, 113, 114, 19,  115, 117, 118, 119, 120, 126, 130, 134, 138, 139, 141};

// Within each scene the rows rise by `from`. As a result, the last matching row is the one nearest
// below the index.
const DemoStringDelta kDemoStringDeltas[] = {
	{30, 250, -1}, {30, 297, 1},  {30, 299, 3},  {30, 304, 5},  {30, 308, 23}, {30, 313, 26},
	{30, 318, 32}, {31, 77, 17},  {31, 80, 25},  {32, 3, 2},    {32, 4, 5},    {32, 66, 10},
	{32, 70, 17},  {32, 73, 21},  {32, 75, 25},  {33, 6, 3},    {33, 82, 11},
};

/** A u16 length and that many bytes (the bytes that arrive). */
Common::String readPackageString(Common::SeekableReadStream &stream) {
	const uint16 length = stream.readUint16LE();
	Common::String text;
	for (uint i = 0; i < length; i++) {
		const byte c = stream.readByte();
		// A truncated string keeps only the bytes that were actually read.
		if (stream.eos())
			break;
		text += (char)c;
	}
	return text;
}

/** Whether the stream starts a package of the supported version. */
bool isPackageHeader(Common::SeekableReadStream &stream) {
	char magic[4];
	// The 14 bytes are the 4-byte magic, the version and the four u16 counts that
	// readTranslationPackage reads.
	return stream.size() >= 14 && stream.read(magic, 4) == 4 && !memcmp(magic, "QRV2", 4) &&
	       stream.readUint16LE() == 1;
}

// Each table is read from its own offset, so tables may appear in any order. An id seen twice
// keeps the later table. `furthest` ends at the largest position reached, which is where the
// labels begin.
void readTables(Common::SeekableReadStream &stream, const Common::Array<IndexEntry> &index,
                Common::HashMap<uint32, Qorv2Engine::TranslationEntry> &map, int64 &furthest) {
	for (const IndexEntry &entry : index) {
		stream.seek(entry.offset);
		Qorv2Engine::TranslationEntry translation;
		for (uint k = 0; k < entry.count && !stream.eos(); k++)
			translation.strings.push_back(normalizeTranslationString(readPackageString(stream)));
		map.setVal(entry.id, translation);
		furthest = MAX<int64>(furthest, stream.pos());
	}
}

// Pairs with an empty key or value are skipped. The returned size counts a repeated key once.
uint readLabels(Common::SeekableReadStream &stream, uint count, Common::HashMap<Common::String, Common::String> &map) {
	for (uint i = 0; i < count && !stream.eos(); i++) {
		const Common::String key = readPackageString(stream);
		const Common::String value = readPackageString(stream);
		if (!key.empty() && !value.empty())
			map.setVal(key, normalizeTranslationString(value));
	}
	return map.size();
}

} // namespace

// Matches "<gameid>-translation-<code>.dat" case-insensitively and requires a non-empty code and a
// valid header. Results are sorted by code. The code is taken from the lower-cased name, while
// fileName keeps the original spelling for reopening.
Common::Array<TranslationPackage> listTranslationPackages(const Common::FSNode &dir, const Common::String &gameId) {
	Common::Array<TranslationPackage> packages;
	Common::FSList files;
	if (!dir.getChildren(files, Common::kListFilesOnly, true))
		return packages;
	Common::String prefix = gameId + "-translation-";
	prefix.toLowercase();
	for (const Common::FSNode &file : files) {
		Common::String name = file.getName();
		name.toLowercase();
		if (!name.hasPrefix(prefix) || !name.hasSuffix(".dat") || name.size() <= prefix.size() + 4)
			continue;
		const Common::String code = name.substr(prefix.size(), name.size() - prefix.size() - 4);
		std::unique_ptr<Common::SeekableReadStream> stream(file.createReadStream());
		if (!stream || !isPackageHeader(*stream))
			continue;
		TranslationPackage package;
		package.language = code;
		const char *description = Common::getLanguageDescription(Common::parseLanguage(code));
		package.description = description && *description ? Common::String(description) : code;
		package.fileName = file.getName();
		packages.push_back(package);
	}
	std::sort(packages.begin(), packages.end(), [](const TranslationPackage &a, const TranslationPackage &b) {
		return strcmp(a.language.c_str(), b.language.c_str()) < 0;
	});
	return packages;
}

Common::String normalizeTranslationString(const Common::String &s) {
	Common::String out;
	for (uint i = 0; i < s.size(); i++)
		if ((byte)s[i] != 0xF0)
			out += s[i];
	// A non-empty string made only of 0xF0 bytes becomes " ", so the entry still holds text.
	if (!s.empty() && out.empty())
		return Common::String(" ");
	return out;
}

uint16 remapDemoTranslationObjectId(uint16 id) {
	return id < ARRAYSIZE(kDemoObjectIds) ? kDemoObjectIds[id] : id;
}

// Scene 30's index 249 has no counterpart and gives -1. Otherwise the last row of `scene` with
// from <= index sets the shift. For example, scene 30 index 300 passes rows 250, 297 and 299 and
// becomes 303. Indices below a scene's first row, and all other scenes, stay unchanged.
int remapDemoTranslationSceneStringIndex(int scene, int index) {
	if (scene == 30 && index == 249)
		return -1;
	int delta = 0;
	for (const DemoStringDelta &row : kDemoStringDeltas)
		if (row.scene == scene && row.from <= index)
			delta = row.delta;
	return index + delta;
}

// Does nothing without a configured code or on Amiga. A missing or unopenable package only
// produces a warning.
void Qorv2Engine::loadTranslation() {
	const Common::String code = ConfMan.get("qorv2_translation");
	if (code.empty() || isAmiga())
		return;
	const Common::String gameId = _gameDescription ? _gameDescription->gameId : "";
	const Common::FSNode dir(Common::Path(ConfMan.get("path")));
	const TranslationPackage *chosen = nullptr;
	const Common::Array<TranslationPackage> packages = listTranslationPackages(dir, gameId);
	for (const TranslationPackage &package : packages) {
		// The first package whose code matches case-insensitively wins.
		if (package.language.equalsIgnoreCase(code)) {
			chosen = &package;
			break;
		}
	}
	std::unique_ptr<Common::SeekableReadStream> stream;
	if (chosen && !chosen->fileName.empty())
		stream.reset(dir.getChild(chosen->fileName).createReadStream());
	if (!stream) {
		warning("Cannot open %s translation package for '%s'", gameId.c_str(), code.c_str());
		return;
	}
	readTranslationPackage(*stream, chosen->fileName);
}

// The first sceneCount index entries describe scene tables and the rest describe object tables.
// Scene and object maps are added to, not cleared, while both label maps start empty.
void Qorv2Engine::readTranslationPackage(Common::SeekableReadStream &file, const Common::String &name) {
	Common::SeekableReadStream *stream = &file;
	const char *fileName = name.c_str();
	char magic[4] = {};
	stream->read(magic, 4);
	if (memcmp(magic, "QRV2", 4)) {
		warning("Invalid %s magic", fileName);
		return;
	}
	const uint16 version = stream->readUint16LE();
	if (version != 1) {
		warning("Unsupported %s version %u", fileName, version);
		return;
	}
	const uint16 sceneCount = stream->readUint16LE();
	const uint16 objectCount = stream->readUint16LE();
	const uint16 overlayCount = stream->readUint16LE();
	const uint16 uiCount = stream->readUint16LE();
	Common::Array<IndexEntry> scenes, objects;
	// The index stops at the stream's end, so a truncated index yields fewer tables.
	for (uint i = 0; i < (uint)sceneCount + objectCount && !stream->eos(); i++) {
		IndexEntry entry;
		entry.id = stream->readUint16LE();
		entry.count = stream->readUint16LE();
		entry.offset = stream->readUint32LE();
		(i < sceneCount ? scenes : objects).push_back(entry);
	}
	// Labels follow the string tables; a package without tables has them right after its index.
	int64 furthest = stream->pos();
	readTables(*stream, scenes, _sceneTranslations, furthest);
	readTables(*stream, objects, _objectTranslations, furthest);
	_overlayLabelTranslations.clear();
	_uiLabelTranslations.clear();
	// The seek is made only when labels follow. They are read from the furthest table end, or from
	// just after the index when there are no tables.
	if (overlayCount || uiCount)
		stream->seek(furthest);
	const uint overlays = readLabels(*stream, overlayCount, _overlayLabelTranslations);
	const uint labels = readLabels(*stream, uiCount, _uiLabelTranslations);
	debugC(1, kDebugResources, "Loaded %s: %u scenes, %u objects, %u overlay labels, %u UI labels", fileName,
	       sceneCount, objectCount, overlays, labels);
}

// Empty labels and labels without a translation come back unchanged. The same holds for
// translateHotspotLabel with the overlay map.
Common::String Qorv2Engine::translateUiLabel(const Common::String &label) const {
	if (label.empty())
		return label;
	return _uiLabelTranslations.getVal(label, label);
}

Common::String Qorv2Engine::translateHotspotLabel(const Common::String &label) const {
	if (label.empty())
		return label;
	return _overlayLabelTranslations.getVal(label, label);
}

} // namespace Qorv2
