#ifndef QORV2_VIEW_VIEW1_H
#define QORV2_VIEW_VIEW1_H

// The game view's state that the script machine reads and writes: the scene's
// characters, the shown inventory, the boxes on screen, the overlay texts and
// the panel flags. Drawing and input build on it.

#include "common/array.h"
#include "common/rect.h"
#include "common/str.h"
#include "graphics/palette.h"

#include "script/executor.h"

namespace Qorv2 {

class Character;
class GameObject;
class Qorv2Engine;

class View1 {
public:
	static constexpr uint kMaxOverlayTexts = 10;

	/** A text placed by a script over the scene. */
	struct OverlayTextEntry {
		int16 x = 0;
		int16 y = 0;
		byte align = 0;
		Common::String text;
	};

	explicit View1(Qorv2Engine *engine);
	~View1();
	View1(const View1 &) = delete;
	View1 &operator=(const View1 &) = delete;

	/**
	 * One game tick: enters the scene on the first, fades the music, and
	 * resumes the script pass when the wait it is blocked on has ended.
	 */
	bool tick();
	/** The world's half of a frame with animation: characters walk, an arrived walk asks for a repeat run. */
	void advanceWorld();

	// ---- characters ------------------------------------------------------------
	/** The scene character of object `index` (from the lookup table), or null. */
	Character *getCharacterByIndex(uint16 index) const;
	/** The position of `character` in `_characters`, or -1. */
	int getCharacterArrayIndex(const Character *character) const;
	/** Fills `_characterLookup` from `_characters` (removed characters are left out). */
	void rebuildCharacterLookupTable();
	/** Takes `character` out of `_characters` and deletes it; the lookup table is rebuilt. */
	void deleteCharacter(Character *character);
	/** Hands the picked-up item to the actor of the running pickup. */
	void transferPickupTarget(GameObject *target);

	// ---- inventory ------------------------------------------------------------
	/** Shows `source`'s inventory: the objects it holds, in number order. */
	void setInventorySource(GameObject *source);
	void openInventory(GameObject *holder);
	/** The protagonist changed (or a game was loaded): its inventory is the one shown. */
	void refreshProtagonistInventoryAfterLoad(uint16 protagonist);

	// ---- boxes, texts and screen requests ---------------------------------------
	void showSpeechAct(uint16 speaker, const Common::Array<Common::String> &lines, const Common::Point &pos,
	                   bool rightSide);
	void showDialogueChoice(uint16 speaker, const Common::Array<Common::Array<Common::String>> &choices,
	                        const Common::Point &pos, bool rightSide);
	void addOverlayTextEntry(const OverlayTextEntry &entry);
	void clearOverlayTextEntries();
	void updateCursor(const void *image) { (void)image; }
	void redraw() { _redrawPending = true; }
	void presentFrame() { _redrawPending = true; }
	void startFadeToBlack(int speed) { _fadeSpeed = -speed; }
	bool needsRedraw() const { return _redrawPending; }
	void startFading(int speed) { _fadeSpeed = speed; }
	void fadePaletteToBlack(int speed, const Graphics::Palette &palette);
	void startFadingWithSpeed(int speed) { _fadeSpeed = speed; }
	void instantSceneCut() { _fadeLevel = -1; }
	void openScriptActionBar(const Common::Point &pos, Script::MouseMode mode);

private:
	void fadeMusic();
	/** Whether the pass's current wait has ended (and the executor was resumed). */
	bool completeScriptWait();
	bool walkWaitEnded(uint16 index);

public:
	void closeScriptActionBar() { _scriptActionBarOpen = false; }
	bool hasPersistentActionBar() const;

	Qorv2Engine *_engine;
	Common::Array<Character *> _characters;
	Character *_characterLookup[513] = {};
	Common::Array<GameObject *> _inventoryItems;
	GameObject *_inventorySource = nullptr;
	GameObject *_inventorySelection = nullptr;
	Script::MouseMode _savedCursorMode = Script::kMouseWalk;

	Common::Point _textBoxPos;
	Common::Array<Common::String> _stringBoxLines;
	bool _stringBoxVisible = false;
	bool _speechBoxVisible = false;
	bool _dialogueChoiceActive = false;
	uint16 _dialogueChoiceCount = 0;
	Character *_speaker = nullptr;
	Common::Point _portraitPos;
	bool _portraitRightSide = false;

	bool _sceneEntered = false;
	uint16 _viewMode = 0;
	uint16 _panelState = 0;
	uint16 _pendingPanelRequest = 0;
	bool _releaseGuard = false;
	uint16 _pressedPanelButton = 0;
	bool _paletteRefreshPending = false;
	bool _redrawPending = false;
	int32 _fadeLevel = -1;
	int _fadeSpeed = 0;
	bool _scriptActionBarOpen = false;
	Common::Point _scriptActionBarPos;
	Common::Array<OverlayTextEntry> _overlayTextEntries;
};

} // namespace Qorv2

#endif
