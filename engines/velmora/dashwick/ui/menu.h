#ifndef VELMORA_DASHWICK_UI_MENU_H
#define VELMORA_DASHWICK_UI_MENU_H

#include "common/keyboard.h"
#include "common/rect.h"
#include "common/str.h"
#include "common/types.h"
#include "common/ustr.h"
#include "engine/savestate.h"
#include "graphics/managed_surface.h"

#include "dashwick/graphics/animation.h"
#include "dashwick/text/strings.h"
#include "dashwick/types.h"
#include "dashwick/ui/credits.h"
#include "dashwick/ui/font.h"

#include <memory>

namespace Audio {
class Mixer;
} // namespace Audio

namespace Velmora {

class DashwickAudio;

/**
 * The pause and chapter menu. The engine opens it over a copy of the screen
 * and feeds it the mouse, the wheel, the keys, a clock tick and a draw call
 * per frame; the menu edits its settings record and answers each input with
 * a command that the engine carries out (resume, save, load, delete, quit,
 * start at a chapter). The engine reports back through setCaption(),
 * browse() and operationDone().
 *
 * Pages: the options page, the save list, the description page on which a
 * save is named, the credits roll and the chapter cards. A yes/no
 * confirmation can stand over the first three.
 */
class DashwickMenu {
public:
	struct Settings {
		bool music = true;
		bool subtitles = true;
		bool antialias = true;
		bool fastScrolling = true;
		bool pointerSound = true;
		int32 volume = 192;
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
		kCommandSettingsChanged = 3,
		kCommandSaveSettings = 4,
		/** The defaults were restored: the engine applies them, the volume included. */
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

	/** What lies under a point. */
	enum Control {
		kControlNone = 0,
		kControlPlay = 1,
		kControlQuit = 2,
		kControlLoad = 3,
		kControlSave = 4,
		kControlDelete = 5,
		kControlInventory = 6,
		kControlMusicOn = 7,
		kControlMusicOff = 8,
		kControlAntialiasOn = 9,
		kControlAntialiasOff = 10,
		kControlScrollFast = 11,
		kControlScrollSlow = 12,
		kControlPointerOn = 13,
		kControlPointerOff = 14,
		kControlSubtitlesOn = 15,
		kControlSubtitlesOff = 16,
		kControlVolume = 17,
		kControlCredits = 18,
		kControlSaveSettings = 19,
		kControlDefaultSettings = 20,
		kControlPreviousRows = 21,
		kControlNextRows = 22,
		kControlSaveDescription = 23,
		kControlYes = 24,
		kControlNo = 25
	};

	enum Page { kPageOptions = 0, kPageSaves = 1, kPageSaveDescription = 2, kPageCredits = 3, kPageChapters = 4 };

	enum Confirmation {
		kConfirmNone = 0,
		kConfirmQuit = 1,
		kConfirmDelete = 2,
		kConfirmOverwrite = 3,
		kConfirmSaveSettings = 4,
		kConfirmDefaultSettings = 5
	};

	static constexpr int32 kMaxVolume = 256;
	static constexpr int32 kDefaultVolume = 192;
	static constexpr int kThumbnailWidth = 204;
	static constexpr int kThumbnailHeight = 120;
	static constexpr int kGridCells = 12;
	static constexpr uint kMaxDescription = 60;
	static constexpr uint8 kMaxChapters = 6;

	DashwickMenu(Audio::Mixer *mixer, const DashwickStrings &strings);
	virtual ~DashwickMenu();
	DashwickMenu(const DashwickMenu &) = delete;
	DashwickMenu &operator=(const DashwickMenu &) = delete;

	/** Loads the fonts and pictures once; false on the first that fails. */
	virtual bool load(DashwickGameType type);
	virtual void open(const Graphics::ManagedSurface &screen, const Settings &settings, bool canSave, bool canLoad,
	                  uint8 chapterCount, bool inventoryOpen);
	virtual void close();

	virtual Command update(Common::Point position);
	virtual Command click(bool isRight);
	virtual void release();
	virtual Command key(const Common::KeyState &state);
	/** Backs out one level; true asks to resume the game. */
	virtual bool cancel();
	virtual Command adjust(int direction);
	/** Animates the top-bar icons and runs the credits clock. */
	virtual Command tick(uint32 now);
	virtual void draw(Graphics::ManagedSurface &screen);
	virtual void setChapterCount(uint8 count);

	// The save list and the description page.
	virtual void browse(Command command, const SaveStateList &saves, int newSlot);
	virtual void operationDone(bool success);
	virtual Common::String saveDescription() const;
	int saveAt(Common::Point p) const;
	void captureThumbnail(const Graphics::ManagedSurface &screen);
	void drawSaves(Graphics::ManagedSurface &surface);

	// Hit testing and texts.
	Control controlAt(Common::Point p) const;
	Common::Rect labelRect(DashwickStrings::TextId id, int cx, int y) const;
	Common::Rect answerRect(bool yes) const;
	/** The rectangle of chapter card `card` (0..chapter count) for the current chapter count. */
	Common::Rect chapterRect(uint card) const;
	Common::U32String caption() const;
	Common::U32String confirmation() const;

	// Drawing pieces.
	void drawLabel(Graphics::ManagedSurface &screen, DashwickStrings::TextId id, int cx, int y, bool enabled,
	               Control control);
	void drawToggle(Graphics::ManagedSurface &screen, DashwickStrings::TextId id, int y, bool value, Control on,
	                Control off, bool enabled);
	void drawChapters(Graphics::ManagedSurface &screen);

	const Settings &settings() const { return _settings; }
	int selectedSlot() const { return _selectedSlot; }
	/** The chapter card under the mouse or chosen by keys: 0 the beginning, 1..6 a chapter, -1 none. */
	int chosenChapter() const { return _chosenChapter; }
	int page() const { return _page; }
	int confirmationShown() const { return _confirmation; }
	bool dragging() const { return _held == kControlVolume; }
	/** The message that replaces the caption line; the engine sets it for the operations it ran. */
	void setCaption(const Common::U32String &message) { _message = message; }
	const Common::U32String &message() const { return _message; }
	uint8 chapterCount() const { return _chapterCount; }
	int firstRow() const { return _firstRow; }
	int hoveredRow() const { return _hoveredRow; }
	uint rowCount() const { return _saves.size(); }
	const Common::U32String &description() const { return _description; }
	const Graphics::ManagedSurface &thumbnail() const { return _thumbnail; }
	int playFrame() const { return _playFrame; }
	int bagFrame() const { return _bagFrame; }
	bool cursorPushed() const { return _cursorPushed; }
	const DashwickFont &menuFont() const { return _menuFont; }
	const DashwickFont &interfaceFont() const { return _interfaceFont; }

protected:
	Settings _settings;
	uint8 _chapterCount = 0;
	int _selectedSlot = -1;
	int _chosenChapter = -1;
	int _page = kPageOptions;

private:
	Common::U32String text(DashwickStrings::TextId id) const;
	Common::U32String help(const char *name) const;
	int menuWidth(DashwickStrings::TextId id) const;
	/** The first character of a text as the catalogue has it; 0 for an empty text. */
	uint32 firstLetter(DashwickStrings::TextId id) const;
	int cardAt(Common::Point p) const;
	Control toggleAt(Common::Point p) const;
	Command character(uint32 ascii);
	Command chapterKey(const Common::KeyState &state);
	Command optionsKey(const Common::KeyState &state);
	Command yes();
	Command clickControl(Control control);
	Command setVolume(int32 volume);
	void stopMenuMusic();
	void startMenuMusic();
	void popCursor();
	bool loadChapterCards();

	// Save list.
	Command clickRow(int row);
	Command listKey(const Common::KeyState &state);
	Command typeKey(const Common::KeyState &state);
	void scrollTo(int row);
	int lastFirstRow() const;
	void drawBevel(Graphics::ManagedSurface &surface) const;
	void drawDescriptionPage(Graphics::ManagedSurface &surface);

	void drawOptions(Graphics::ManagedSurface &screen);
	void drawTopBar(Graphics::ManagedSurface &screen) const;
	void drawCaptionLines(Graphics::ManagedSurface &screen);

	Audio::Mixer *_mixer;
	const DashwickStrings &_strings;
	std::unique_ptr<DashwickAudio> _audio;
	DashwickFont _menuFont;
	DashwickFont _interfaceFont;
	Graphics::ManagedSurface _background;
	Graphics::ManagedSurface _playStrip;
	Graphics::ManagedSurface _bagStrip;
	Graphics::ManagedSurface _inventoryStrip;
	Graphics::ManagedSurface _chapterStrip;
	Graphics::ManagedSurface _fly;
	Graphics::ManagedSurface _cursor;
	Graphics::ManagedSurface _cards[kMaxChapters + 1];
	Graphics::ManagedSurface _dimmedCards[kMaxChapters + 1];
	DashwickAnimation _knob;
	Graphics::ManagedSurface _thumbnail;
	DashwickCredits _credits;
	bool _loaded = false;
	bool _demo = false;      ///< the demo that starts in room 4010
	bool _fullGame = false;

	SaveStateList _saves;
	Command _command = kCommandBrowseLoad;
	int _newSlot = -1;
	int _firstRow = 0;
	int _hoveredRow = -1;
	Common::U32String _description;

	Common::U32String _message;
	Common::Point _mouse{-1, -1};
	int _confirmation = kConfirmNone;
	int _held = kControlNone;
	int32 _dragVolume = 0;
	int _dragX = 0;
	bool _inventoryOpen = false;
	int _playFrame = 0;
	int _bagFrame = 0;
	uint32 _lastTick = 0;
	bool _canSave = false;
	bool _canLoad = true;
	bool _cursorPushed = false;
};

/** Draws any thumbnail scaled into `rect` of a 16-bit surface, optionally at half brightness. */
void drawThumbnail(Graphics::ManagedSurface &surface, const Graphics::Surface &source, const Common::Rect &rect,
                   bool dimmed);

/** Redraws the first `c` of `text`, laid out by `font` from (x, y), in white. */
void drawShortcut(Graphics::ManagedSurface &screen, const DashwickFont &font, const Common::U32String &text, int x,
                  int y, uint32 c);

} // namespace Velmora

#endif
