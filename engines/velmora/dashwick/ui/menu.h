#ifndef VELMORA_DASHWICK_UI_MENU_H
#define VELMORA_DASHWICK_UI_MENU_H

#include "common/keyboard.h"
#include "common/rect.h"
#include "common/str.h"
#include "common/types.h"
#include "common/ustr.h"
#include "engine/savestate.h"

#include "dashwick/types.h"

namespace Audio {
class Mixer;
} // namespace Audio

namespace Graphics {
class ManagedSurface;
} // namespace Graphics

namespace Velmora {

class DashwickStrings;

/**
 * The pause and chapter menu: it draws its pages and turns the input the
 * engine feeds it into commands; the engine carries out the commands that
 * touch the game, the saves and the configuration.
 *
 * This build has no menu pages: the menu shows the game as it stands and
 * answers its first tick with resume, or in chapter mode with the last
 * chapter it offers.
 */
class DashwickMenu {
public:
	struct Settings {
		bool music = true;
		bool subtitles = true;
		bool antialias = true;
		bool fastScrolling = true;
		bool pointerSound = true;
		int32 volume = 100;
		bool operator==(const Settings &o) const {
			return music == o.music && subtitles == o.subtitles && antialias == o.antialias &&
			       fastScrolling == o.fastScrolling && pointerSound == o.pointerSound && volume == o.volume;
		}
		bool operator!=(const Settings &o) const { return !(*this == o); }
	};

	enum Command {
		kCommandNone = 0,
		kCommandResume = 1,
		kCommandInventory = 2,
		kCommandSaveSettings = 4,
		kCommandApplyVolume = 5,
		kCommandQuit = 6,
		kCommandBrowseLoad = 7,
		kCommandBrowseSave = 8,
		kCommandBrowseDelete = 9,
		kCommandLoad = 10,
		kCommandSave = 11,
		kCommandDelete = 12,
		kCommandPlayChapter = 13
	};

	/** The page on which a save description is typed. */
	static const int kPageSaveDescription = 2;

	DashwickMenu(Audio::Mixer *, const DashwickStrings &) {}
	virtual ~DashwickMenu() {}

	virtual bool load(DashwickGameType) { return true; }
	virtual void open(const Graphics::ManagedSurface &background, const Settings &settings, bool canSave, bool canLoad,
	                  uint8 chapterCount, bool inventoryOpen);
	virtual void close() {}
	virtual Command update(Common::Point) { return kCommandNone; }
	virtual Command click(bool) { return kCommandNone; }
	virtual void release() {}
	virtual Command key(const Common::KeyState &) { return kCommandNone; }
	virtual Command cancel() { return kCommandResume; }
	virtual Command adjust(int) { return kCommandNone; }
	/** Advances blinking, slider repeat and the credits; a command when the menu decides on its own. */
	virtual Command tick(uint32 millis);
	virtual void draw(Graphics::ManagedSurface &surface);
	virtual void browse(Command command, const SaveStateList &saves, int slot);
	virtual void operationDone(bool) {}
	virtual Common::String saveDescription() const { return Common::String(); }
	virtual void setChapterCount(uint8 count) { _chapterCount = count; }

	const Settings &settings() const { return _settings; }
	int selectedSlot() const { return _selectedSlot; }
	int chosenChapter() const { return _chosenChapter; }
	int page() const { return _page; }
	void setCaption(const Common::U32String &caption) { _caption = caption; }
	const Common::U32String &caption() const { return _caption; }

protected:
	const Graphics::ManagedSurface *_background = nullptr;
	Settings _settings;
	uint8 _chapterCount = 0;
	int _selectedSlot = -1;
	int _chosenChapter = -1;
	int _page = 0;
	Common::U32String _caption;
};

} // namespace Velmora

#endif
