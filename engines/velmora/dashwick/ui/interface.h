#ifndef VELMORA_DASHWICK_UI_INTERFACE_H
#define VELMORA_DASHWICK_UI_INTERFACE_H

#include "common/array.h"
#include "common/random.h"
#include "common/rect.h"
#include "common/types.h"
#include "common/ustr.h"
#include "graphics/managed_surface.h"

#include "dashwick/graphics/animation.h"
#include "dashwick/sound/audio.h"
#include "dashwick/types.h"
#include "dashwick/ui/font.h"

namespace Audio {
class Mixer;
} // namespace Audio

namespace Velmora {

class DashwickInventory;
class DashwickStrings;
struct DashwickSaveState;

/** What a click on the screen asks of the engine. */
struct DashwickUIAction {
	enum Kind {
		kNone = 0,
		kRoomClick = 1,
		kExamineItem = 2,
		kUseItem = 3,
		kCombine = 4,
		kSkipSpeech = 5,
		kOpenMenu = 6,
		kDialogueChoice = 7
	};
	int32 kind = kNone;
	/** Room click: the verb to apply (the cursor mode, or use when an item is applied). */
	DashwickVerb verb = kDashwickVerbNone;
	/** Room click: the mouse on the screen. */
	Common::Point point;
	/** Room click: the held item applied (0 none); combination: the held item. */
	uint8 heldItem = 0;
	/** Room click: the hovered hotspot; item actions: the clicked item; combination: the other item; choice: its row. */
	uint8 target = 0;
};

/**
 * The interface around the room viewport: the top band with the bag and
 * options buttons, the bottom band with the caption, subtitles and dialogue
 * choices, the inventory panel with the hero's portrait over the viewport,
 * the animated mouse cursor, the pickup display and the interface's part of
 * the save state.
 */
class DashwickUI {
public:
	static constexpr int kScreenWidth = 1024;
	static constexpr int kScreenHeight = 768;
	static constexpr int kViewportTop = 84;
	static constexpr int kViewportBottom = 684; ///< exclusive
	static constexpr int kCursorSize = 60;
	static constexpr int kCursorColumns = 15;
	static constexpr int kButtonWidth = 100;
	static constexpr int kButtonHeight = 74;
	static constexpr int kBagButtonX = 312;
	static constexpr int kOptionsButtonX = 612;
	static constexpr int kIconSize = 80;
	static constexpr int kCellPitch = 96;
	static constexpr uint8 kNoFrame = 255;

	DashwickUI(Audio::Mixer *mixer, DashwickInventory &inventory, const DashwickStrings &strings);
	~DashwickUI();
	DashwickUI(const DashwickUI &) = delete;
	DashwickUI &operator=(const DashwickUI &) = delete;

	/** Loads the font and the images of `type`; false when any is missing or damaged. */
	bool load(DashwickGameType type, uint8 chapter);
	/** Loads the chapter's cursors, icons and portraits; nothing changes when it fails. */
	bool loadChapter(uint8 chapter);
	void update(uint32 now, Common::Point mouse, uint8 hotspot, bool busy, bool speaking, bool inventoryPresentation,
	            uint speechFrame, bool hasVerbControls, uint8 actionCursor, bool preferLook, bool walkHotspot,
	            DashwickVerb alternateVerb);
	DashwickUIAction click(bool right);
	/** False when there was nothing to cancel. */
	bool cancel();
	void toggleInventory();
	void setInventoryOpen(bool open);
	/** The pointer may act now. */
	bool pointerEnabled() const;
	/** No pickup display and no idle animation runs. */
	bool idle() const { return !_pickupItem && !_idleStart; }

	void setInventoryFrame(uint8 frame) { _inventoryFrame = frame; }
	void setInventorySpeechPose(uint8 pose) { _inventorySpeechPose = pose; }
	void setPointerSound(bool on) { _pointerSound = on; }
	bool pointerSound() const { return _pointerSound; }
	bool inventoryOpen() const { return _inventoryOpen; }
	/** The verb a left click in the viewport applies. */
	DashwickVerb currentVerb() const { return _cursorMode; }
	uint8 cursorVariant() const { return _cursorVariant; }
	uint8 previousCursorVariant() const { return _previousCursorVariant; }
	uint8 hover() const { return _hover; }
	uint8 pickupItem() const { return _pickupItem; }
	bool idleAnimationRunning() const { return _idleStart != 0; }
	bool blinking() const { return _blinkEnd != 0; }
	uint8 bagButtonFrame() const { return _bagButtonFrame; }
	uint8 optionsButtonFrame() const { return _optionsButtonFrame; }
	/** The key (cell * 10 + brightness) of the cursor image last built; -1 none. */
	int32 cursorKey() const { return _cursorKey; }
	const Graphics::ManagedSurface &cursorImage() const { return _cursorImage; }
	DashwickAudio &audio() { return _audio; }

	// Drawing and the layouts input shares with it.
	void draw(Graphics::ManagedSurface &screen, const Common::U32String &caption,
	          const Common::U32String &committedCaption, const Common::U32String &subtitle, uint8 subtitleColor,
	          bool subtitlesOn);
	void drawSubtitle(Graphics::ManagedSurface &screen, const Common::U32String &text, uint8 color) const;
	void drawInventory(Graphics::ManagedSurface &screen);
	void setDialogueChoices(const Common::Array<Common::U32String> &choices);
	const Common::Array<Common::Rect> &choiceRows() const { return _choiceRows; }
	Common::U32String inventoryCaption() const;
	/** The item whose cell of the open panel contains `p`; 0 none. */
	uint8 itemAt(Common::Point p) const;
	/** A bevel pixel `steps` brighter (above 0) or darker (below 0); a field at its end stops the change. */
	static uint16 bevel(uint16 pixel, int steps);
	/** The top-left corner of cell `index` of a grid of `count` items. */
	static Common::Point cellOrigin(uint index, uint count);

	void captureState(DashwickSaveState &state) const;
	void restoreState(const DashwickSaveState &state, uint32 now);

private:
	/** The chapter's images and portraits, loaded together before any is installed. */
	struct ChapterImages {
		Graphics::ManagedSurface cursorSheet;
		Graphics::ManagedSurface itemIcons;
		DashwickAnimation portrait;
		DashwickAnimation idleAnimation;
	};

	bool loadRoomDemoImages();
	bool loadGlobalImages(DashwickGameType type);
	static bool loadChapterImages(uint8 chapter, ChapterImages &out);

	bool choicesShown() const { return !_choiceRows.empty(); }
	bool pickupRunning() const { return _pickupItem != 0; }
	bool idleRunning() const { return _idleStart != 0; }
	bool hoverAllowed() const;
	bool interactive() const;
	static bool inViewport(Common::Point p);
	static bool overBag(Common::Point p);
	static bool overOptions(Common::Point p);

	void updatePickup(uint32 now);
	/** The cursor mode and shape that the stored hover state gives. */
	struct CursorChoice {
		DashwickVerb mode;
		uint8 variant;
	};
	CursorChoice hoverCursor() const;
	/** Whether a cursor change made by hovering or a right click plays the pointer sound. */
	bool hoverSound() const;
	void dropHeldItem();
	void updateButtons(uint32 now);
	void updatePortrait(uint32 now);
	void updateCursor();
	void setCursorMode(DashwickVerb mode, uint8 actionCursor);
	/** Stores a new mode and variant; the pointer sound plays when `sound` allows and something changed. */
	void changeCursor(DashwickVerb mode, uint8 variant, bool sound);
	void playItemArrival();
	void buildCursorImage(uint cell, uint brightness);
	uint idleFrame() const;
	uint portraitFrame(bool &idle) const;
	void drawCaption(Graphics::ManagedSurface &screen, const Common::U32String &caption,
	                 const Common::U32String &committedCaption);
	void drawChoices(Graphics::ManagedSurface &screen);
	void drawItemCell(Graphics::ManagedSurface &screen, uint index, uint count, uint8 item);

	DashwickInventory &_inventory;
	const DashwickStrings &_strings;
	DashwickAudio _audio;
	Common::RandomSource _random;
	DashwickFont _font;

	Graphics::ManagedSurface _cursorSheet;
	Graphics::ManagedSurface _cornerImage;
	Graphics::ManagedSurface _cursorImage;
	Graphics::ManagedSurface _bagButton;
	Graphics::ManagedSurface _resumeButton;
	Graphics::ManagedSurface _optionsButton;
	Graphics::ManagedSurface _panelBackground;
	Graphics::ManagedSurface _panelWindow;
	Graphics::ManagedSurface _itemIcons;
	DashwickAnimation _portrait;
	DashwickAnimation _idleAnimation;
	Common::Array<Common::Array<Common::U32String>> _choiceLines;
	Common::Array<Common::Rect> _choiceRows;

	bool _roomDemo = false;
	Common::Point _mouse;
	uint32 _now = 0;
	bool _busy = false;
	bool _speaking = false;
	bool _hasVerbControls = true;
	uint8 _actionCursor = 0;
	bool _preferLook = false;
	bool _walkHotspot = false;
	DashwickVerb _alternateVerb = kDashwickVerbLook;
	uint8 _hover = 0;
	DashwickVerb _cursorMode = kDashwickVerbNone;
	uint8 _cursorVariant = 0;
	uint8 _previousCursorVariant = 0;
	uint32 _cursorChangeTime = 0;
	bool _inventoryOpen = false;
	bool _mouseWasInViewport = false;
	bool _inventoryPresentation = false;
	bool _closeAfterPresentation = false;
	uint8 _inventoryFrame = kNoFrame;
	uint8 _inventorySpeechPose = 0;
	uint8 _pickupItem = 0;
	uint32 _pickupStart = 0;
	bool _pickupAdded = false;
	bool _pickupSoundPlayed = false;
	bool _closeAfterPickup = false;
	uint32 _talkFrame = 0;
	uint32 _talkFrameTime = 0;
	uint32 _portraitTickTime = 0;
	uint32 _blinkEnd = 0;
	uint32 _idleStart = 0;
	uint32 _idleFrameDone = 0;
	uint32 _lastActivity = 0;
	uint8 _bagButtonFrame = 0;
	uint8 _optionsButtonFrame = 0;
	uint32 _buttonStepTime = 0;
	bool _pointerSound = true;
	bool _cursorPushed = false;
	int32 _cursorKey = -1;
};

} // namespace Velmora

#endif
