// The program and disc directories, pictures and the interface bitmap cache.

#include "olm.h"

#include "backend/system.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "common/fs.h"
#include "common/stream.h"
#include "common/textconsole.h"
#include "graphics/screen.h"
#include "graphics/surface.h"
#include "image/bmp.h"
#include "image/pict.h"
#include "image/png.h"

#include <memory>

namespace Olm {

namespace {

// Disc numbers run from 1 to kDiscCount, and _discSearchSets is indexed by disc - 1, so disc 1
// uses entry 0.
const int kDiscCount = 5;

// Pairs a program-directory bitmap name with a picture file that loadProgramBitmap opens when the
// bitmap itself is not found.
struct ProgramBitmapFallback {
	const char *bitmap;
	const char *picture;
};

// The interface bitmaps of the program directory and the Macintosh pictures
// that stand in for them on discs that carry no Windows bitmaps.
const ProgramBitmapFallback kProgramBitmapFallbacks[] = {
	{"16mchip.bmp", "PCHIP.PIC"}, {"16mlogo.bmp", "PRSLOGO.PIC"}, {"16mmain.bmp", "PMAIN.PIC"},
	{"16mmainn.bmp", "PMAIN_N.PIC"}, {"16mmap.bmp", "PMAP.PIC"}, {"16msys.bmp", "PSYSTEM.PIC"},
	{"16mtitle.bmp", "PTITLE.PIC"}, {"256com.bmp", "PCOM.PIC"},
};

// Brings any disc number into 1..kDiscCount: 0 or -3 becomes 1, 7 becomes 5, and 3 stays 3.
int clampDisc(int disc) {
	return disc <= 0 ? 1 : (disc > kDiscCount ? kDiscCount : disc);
}

// Frees the pixels, deletes the Surface object and nulls the caller's pointer, so a cache slot
// passed in here never keeps a freed surface.
void freeSurface(Graphics::Surface *&surface) {
	if (surface) {
		surface->free();
		delete surface;
		surface = nullptr;
	}
}

} // namespace

// Rebuilds both kinds of search sets from the configured game directory: the program set covers
// the directory itself and its program and picture subdirectories, and each disc set covers the
// olmN directories up to eight levels deep. Only check.bin in the program set decides the result;
// empty disc sets are caught later by switchActiveMediaDisc.
bool OlmEngine::initializeSearchPaths() {
	const Common::FSNode gameDir(Common::Path(ConfMan.get("path")));
	_programSearchSet.clear();
	_programSearchSet.addDirectory("game", gameDir, 0, 1);
	_programSearchSet.addSubDirectoriesMatching(gameDir, "program", true, 0, 1);
	_programSearchSet.addSubDirectoriesMatching(gameDir, "olm/program", true, 0, 2);
	_programSearchSet.addSubDirectoriesMatching(gameDir, "pict", true, 0, 1);
	_programSearchSet.addSubDirectoriesMatching(gameDir, "MORVADINE/pict", true, 0, 1);
	for (int disc = 1; disc <= kDiscCount; disc++) {
		_discSearchSets[disc - 1].clear();
		_discSearchSets[disc - 1].addSubDirectoriesMatching(gameDir, Common::String::format("olm%d", disc), true, 0, 8);
	}
	return _programSearchSet.hasFile(Common::Path("check.bin"));
}

int OlmEngine::activeDisc() const {
	return clampDisc(_activeDisc);
}

Common::SeekableReadStream *OlmEngine::createProgramReadStream(const Common::String &name) const {
	return _programSearchSet.createReadStreamForMember(Common::Path(name));
}

// Numbers outside 1..kDiscCount give a null stream instead of indexing past the array.
Common::SeekableReadStream *OlmEngine::createDiscReadStream(int disc, const Common::String &name) const {
	if (disc < 1 || disc > kDiscCount)
		return nullptr;
	return _discSearchSets[disc - 1].createReadStreamForMember(Common::Path(name));
}

Common::SeekableReadStream *OlmEngine::createActiveDiscReadStream(const Common::String &name) const {
	return createDiscReadStream(activeDisc(), name);
}

Common::SeekableReadStream *OlmEngine::createMovieReadStream(int n) const {
	return createActiveDiscReadStream(Common::String::format("movie/mov%04d.avi", n));
}

// Tries a list of names in turn and sets foundName to the one that opened, or to the last one
// tried if none did. For "bmp/16m/foo.bmp" the list is that name, then "pict/foo.pic", then
// "bmp/256/foo.bmp". Each name is tried on every searched disc before the next name is tried.
Common::SeekableReadStream *OlmEngine::createDiscImageReadStream(int disc, const Common::String &name,
                                                                 Common::String &foundName,
                                                                 bool searchAllDiscs) const {
	foundName = name;
	if (disc < 1 || disc > kDiscCount)
		return nullptr;
	Common::String lower = name;
	lower.toLowercase();
	Common::Array<Common::String> candidates;
	candidates.push_back(name);
	// Only Windows bitmap names have variants; a high-colour one may stand on any disc.
	const bool bitmapName = lower.hasPrefix("bmp/") && lower.hasSuffix(".bmp");
	const bool highColour = bitmapName && lower.contains("/16m/");
	if (bitmapName) {
		Common::String pict = lower;
		if (highColour) {
			const size_t at = pict.find("/16m/");
			// Removes "/16m" and keeps the slash that follows, so "bmp/16m/foo.bmp" becomes
			// "bmp/foo.bmp".
			pict = Common::String(pict.c_str(), at) + Common::String(pict.c_str() + at + 4);
		}
		// Drops the four-character "bmp/" prefix and the four-character ".bmp" suffix, hence
		// size() - 8: "bmp/foo.bmp" gives "foo".
		pict = "pict/" + Common::String(pict.c_str() + 4, pict.size() - 8) + ".pic";
		candidates.push_back(pict);
		if (highColour) {
			const size_t at = lower.find("/16m/");
			candidates.push_back(Common::String(lower.c_str(), at) + "/256/" + Common::String(lower.c_str() + at + 5));
		}
	}
	const bool allDiscs = highColour || searchAllDiscs;
	const int discs = allDiscs ? kDiscCount : 1;
	for (const Common::String &candidate : candidates) {
		foundName = candidate;
		for (int i = 0; i < discs; i++) {
			// Starts at the requested disc and wraps around, so disc 4 is searched in the order 4,
			// 5, 1, 2, 3.
			const int d = (disc - 1 + i) % kDiscCount + 1;
			if (Common::SeekableReadStream *stream = createDiscReadStream(d, candidate))
				return stream;
		}
	}
	return nullptr;
}

// Takes ownership of the stream and deletes it on every path. The decoder is chosen by the
// extension of the given name, which is why callers pass the name that was actually found: a PICT
// fallback then goes to the PICT decoder. Any other extension goes to the BMP decoder. The caller
// owns the returned surface, which has been converted to the screen format.
Graphics::Surface *OlmEngine::loadImageFromStream(Common::SeekableReadStream *stream,
                                                  const Common::String &name) const {
	std::unique_ptr<Common::SeekableReadStream> owned(stream);
	if (!owned)
		return nullptr;
	Common::String lower = name;
	lower.toLowercase();
	std::unique_ptr<Image::ImageDecoder> decoder;
	if (lower.hasSuffix(".png"))
		decoder = std::make_unique<Image::PNGDecoder>();
	else if (lower.hasSuffix(".pic") || lower.hasSuffix(".pict"))
		decoder = std::make_unique<Image::PICTDecoder>();
	else
		decoder = std::make_unique<Image::BitmapDecoder>();
	if (!decoder->loadStream(*owned) || !decoder->getSurface()) {
		warning("OlmEngine::loadImageFromStream(): Could not decode %s", name.c_str());
		return nullptr;
	}
	return decoder->getSurface()->convertTo(g_system->getScreenFormat(), decoder->getPalette());
}

Graphics::Surface *OlmEngine::loadDiscBitmap(const Common::String &name) const {
	Common::String found;
	Common::SeekableReadStream *stream = createDiscImageReadStream(activeDisc(), name, found, false);
	return loadImageFromStream(stream, found);
}

// Same as loadDiscBitmap, but each candidate name is searched on all discs, starting from the
// active one.
Graphics::Surface *OlmEngine::loadDiscBitmapFromAnyDisc(const Common::String &name) const {
	Common::String found;
	Common::SeekableReadStream *stream = createDiscImageReadStream(activeDisc(), name, found, true);
	return loadImageFromStream(stream, found);
}

// Tries the name as given first. Otherwise only the first table row that matches the name is used:
// its picture, and for 256com.bmp also pict/comp/pcom.pic on discs 1 to 5 in order. Names not in
// the table give null.
Graphics::Surface *OlmEngine::loadProgramBitmap(const Common::String &name) const {
	if (Common::SeekableReadStream *stream = createProgramReadStream(name))
		return loadImageFromStream(stream, name);
	for (const ProgramBitmapFallback &row : kProgramBitmapFallbacks) {
		if (!name.equalsIgnoreCase(row.bitmap))
			continue;
		if (Common::SeekableReadStream *stream = createProgramReadStream(row.picture))
			return loadImageFromStream(stream, row.picture);
		if (name.equalsIgnoreCase("256com.bmp")) {
			for (int disc = 1; disc <= kDiscCount; disc++) {
				if (Common::SeekableReadStream *stream = createDiscReadStream(disc, "pict/comp/pcom.pic"))
					return loadImageFromStream(stream, "pict/comp/pcom.pic");
			}
		}
		return nullptr;
	}
	return nullptr;
}

// Keeps two cached surfaces, one for the chip bitmap and one for whichever other interface bitmap
// was asked for last, so the chip survives switches between the others. A slot is reloaded when
// the screen format has changed or, for the shared slot, when the name differs. The engine owns
// the result, and it stays valid only until the next reload of the same slot.
const Graphics::Surface *OlmEngine::getUiBitmap(const Common::String &name) {
	const bool chip = name == "16mchip.bmp";
	Graphics::Surface *&slot = chip ? _chipBitmap : _uiBitmap;
	if (slot && slot->format == g_system->getScreenFormat() && (chip || _uiBitmapName == name))
		return slot;
	freeSurface(slot);
	slot = loadProgramBitmap(name);
	if (!chip)
		_uiBitmapName = name;
	return slot;
}

Graphics::Surface *OlmEngine::loadBitmap(const Common::String &name) {
	if (name == "16mmain.bmp" || name == "16mmainn.bmp" || name == "16mmap.bmp" || name == "16msys.bmp") {
		const Graphics::Surface *cached = getUiBitmap(name);
		// Callers of loadBitmap own and free what they get, so cached bitmaps are handed out as
		// copies and the cache keeps its own surface.
		return cached ? copySurface(*cached).release() : nullptr;
	}
	return loadProgramBitmap(name);
}

// A disc counts as installed only when its search set lists at least one member; _activeDisc is
// left unchanged on failure.
bool OlmEngine::switchActiveMediaDisc(int disc) {
	if (disc < 1 || disc > kDiscCount)
		return false;
	Common::ArchiveMemberList members;
	if (_discSearchSets[disc - 1].listMembers(members) == 0)
		return false;
	_activeDisc = disc;
	return true;
}

// Makes the disc the script asks for the active one. The script state holds a 0-based index, so
// index 2 means olm3. Before switching, the captions, the idle movie and the choice backing are
// released, and the screen is wiped to black with the line reveal. The movie history count is
// cleared only when the switch succeeds.
void OlmEngine::checkCurrentMediaPathReady() {
	if (state(kStateBlackScreenMode) != 0)
		clearDisplayAndResetState();
	const uint32 index = state(kStateRequiredDiscIndex);
	const int wanted = (int)index + 1;
	if (_activeDisc == wanted)
		return;
	// The index is unsigned, so this single test also rejects values that would be negative as
	// signed numbers.
	if (index > 4) {
		warning("OlmEngine::checkCurrentMediaPathReady(): Invalid required media index %d from script state %u", wanted,
		        index);
		_script.setHalted(true);
		return;
	}
	Common::ArchiveMemberList members;
	if (_discSearchSets[wanted - 1].listMembers(members) == 0) {
		warning("OlmEngine::checkCurrentMediaPathReady(): Missing installed media directory olm%d", wanted);
		debugC(1, 1, "OLM required media dump: active=olm%d required=olm%d scriptRequiredDiscIndex=%u", _activeDisc,
		       wanted, index);
		_script.setHalted(true);
		return;
	}
	_screenMode = kScreenTitle;
	restoreActiveCaptionBackingRect();
	stopSceneIdleMovie();
	freeSceneChoiceBacking();
	_sceneChoiceActive = false;
	// The black frame is built in the screen's format, because blitScreenWithLineReveal draws it
	// onto that screen.
	Graphics::Surface black;
	black.create(kScreenWidth, kScreenHeight, _screen->format);
	blitScreenWithLineReveal(black, true);
	black.free();
	if (switchActiveMediaDisc(wanted))
		state(kStateMovieHistoryCount) = 0;
	else {
		warning("OlmEngine::checkCurrentMediaPathReady(): Failed to switch to installed media directory olm%d", wanted);
		_script.setHalted(true);
	}
}

} // namespace Olm
