/*
 * Keeps the scene's characters, the shown inventory and the speech and choice boxes, which the
 * scripts change and the frame draws. The view owns every Character in `_characters`. A lookup
 * table indexed by object number (1-512) is rebuilt after each change to that list. Characters
 * removed during a pickup go to `_pendingCharacterDeletes` to be freed later. An object belongs to
 * holder h's inventory when its owner equals 0x400 + h, and the action bar, when present, is
 * resynced after the list changes.
 */
#include "view/view1.h"

#include "common/debug.h"
#include "common/algorithm.h"
#include "common/textconsole.h"
#include "graphics/cursorman.h"

#include "character.h"
#include "debug_channels.h"
#include "qorv2.h"
#include "world.h"
#include "view/action_bar.h"

namespace Qorv2 {

View1::View1(Qorv2Engine *engine)
    : UIElement("View1"), _engine(engine) {
	_sceneBackground.copyFrom(engine->_sceneBackground);
	updateCursor(nullptr);
	setViewPaletteSafely(engine->_workingPalette);
	// Cleared after the palette call so the view starts with no palette refresh pending.
	_paletteRefreshPending = false;
	CursorMan.showMouse(true);
	const Common::Point size = engine->gameScreenSize();
	_bounds = Common::Rect(0, 0, size.x, size.y);
	GameObjects &objects = GameObjects::instance();
	// The first object table entry becomes the one initial character and the inventory source.
	if (!objects.objects.empty() && objects.objects[0]) {
		Character *c = new Character();
		c->_object = objects.objects[0];
		_characters.push_back(c);
		rebuildCharacterLookupTable();
		_inventorySource = c->_object;
	}
	// Created after `_inventorySource` is set, so `setInventorySource` can fill the bar's
	// inventory.
	if (hasPersistentActionBar()) {
		_actionBar = std::make_unique<ActionBar>(this);
		setInventorySource(_inventorySource);
	}
}

View1::~View1() {
	for (Character *c : _characters)
		delete c;
	// Pending characters are no longer in `_characters`, so each one is freed exactly once.
	flushPendingCharacterDeletes();
}

Character *View1::getCharacterByIndex(uint16 index) const {
	// Only slots 1-512 are used; index 0 and anything past the table give null.
	if (!index || index >= ARRAYSIZE(_characterLookup))
		return nullptr;
	Character *c = _characterLookup[index];
	// The table is rebuilt only after the list changes: check the binding.
	return c && c->_object && c->_object->index == index ? c : nullptr;
}

int View1::getCharacterArrayIndex(const Character *character) const {
	for (uint i = 0; character && i < _characters.size(); i++)
		if (_characters[i] == character)
			return (int)i;
	return -1;
}

void View1::rebuildCharacterLookupTable() {
	// Cleared first so deleted characters leave no stale pointers. If two characters share an
	// index, the later one in the list wins.
	for (Character *&entry : _characterLookup)
		entry = nullptr;
	for (Character *c : _characters)
		if (c && c->_object && !c->_removed && c->_object->index >= 1 &&
		    c->_object->index < ARRAYSIZE(_characterLookup))
			_characterLookup[c->_object->index] = c;
}

void View1::deleteCharacter(Character *character) {
	const int i = getCharacterArrayIndex(character);
	if (i < 0)
		return;
	_characters.remove_at(i);
	// The speaker is cleared before the delete so it never points at freed memory.
	if (_speaker == character)
		_speaker = nullptr;
	delete character;
	rebuildCharacterLookupTable();
}

void View1::transferPickupTarget(GameObject *target) {
	Script::ScriptExecutor &x = Script::ScriptExecutor::instance();
	if (!target || !x._pickupActor)
		return;
	const uint16 holder = x._pickupActor;
	// Holder 3 gives owner 0x403, the holder's inventory location. The bounds are reset because a
	// held item is not in the scene.
	target->owner = (uint16)(0x400 + holder);
	target->bounds = ObjectBounds();
	if (Character *c = getCharacterByIndex(target->index)) {
		x.saveWalkRuntime(c, target);
		const int i = getCharacterArrayIndex(c);
		if (i >= 0) {
			// The characters are being updated: this one is freed after the pass over them.
			c->_removed = true;
			_characters.remove_at(i);
			if (_speaker == c)
				_speaker = nullptr;
			_pendingCharacterDeletes.push_back(c);
			rebuildCharacterLookupTable();
		}
	}
	// Finds the item's first position in the shown list, or leaves -1.
	int shown = -1;
	for (uint i = 0; i < _inventoryItems.size() && shown < 0; i++)
		if (_inventoryItems[i] && _inventoryItems[i]->index == target->index)
			shown = (int)i;
	// When the shown inventory is the holder's, or none is shown, the item is added once.
	// Otherwise it leaves the container being shown.
	if (!_inventorySource || _inventorySource->index == holder) {
		if (shown < 0)
			_inventoryItems.push_back(target);
	} else if (shown >= 0) {
		_inventoryItems.remove_at((uint)shown);
	}
	if (_inventorySelection == target) {
		_inventorySelection = nullptr;
		// A held selection that was just given away cannot remain the cursor image, so the mode
		// drops back to plain use.
		if (x._cursorMode == Script::kMouseUseInventory) {
			_engine->setCursorMode(Script::kMouseUse);
			updateCursor(nullptr);
		}
	}
	if (_actionBar && hasPersistentActionBar())
		_actionBar->syncInventory();
	redraw();
}

void View1::setInventorySource(GameObject *source) {
	if (!source) {
		warning("Tried to set inventory source to a null object");
		return;
	}
	_inventorySource = source;
	_inventoryItems.clear();
	// Items come in object-table order. A null source, by contrast, keeps the previous list.
	for (GameObject *object : GameObjects::instance().objects)
		if (object && object->owner == 0x400 + source->index)
			_inventoryItems.push_back(object);
	if (_actionBar && hasPersistentActionBar())
		_actionBar->syncInventory();
}

void View1::refreshProtagonistInventoryAfterLoad(uint16 protagonist) {
	// A missing holder keeps the old source, yet the list is still rebuilt for the protagonist's
	// location.
	GameObject *holder = GameObjects::getObjectByIndex(protagonist);
	if (holder)
		_inventorySource = holder;
	// Items already shown keep their order; new ones follow in object order.
	const uint16 location = (uint16)(0x400 + protagonist);
	Common::Array<GameObject *> items;
	for (GameObject *o : _inventoryItems)
		if (o && o->owner == location)
			items.push_back(o);
	// Shown [B, A] with A, B and C held in object order gives [B, A, C]. Items no longer held drop
	// out.
	for (GameObject *o : GameObjects::instance().objects)
		if (o && o->owner == location && Common::find(items.begin(), items.end(), o) == items.end())
			items.push_back(o);
	_inventoryItems = items;
	if (_actionBar && hasPersistentActionBar())
		_actionBar->resetInventoryAfterLoad();
}

void View1::openInventory(GameObject *holder) {
	if (!holder) {
		warning("Tried to open inventory for a null source");
		return;
	}
	setInventorySource(holder);
	_pendingPanelRequest = 0;
	const bool actor = holder == GameObjects::getObjectByIndex((uint16)Scenes::instance().mainActor);
	// With a persistent bar, the main actor's items show in the bar, so no panel opens.
	if (actor && hasPersistentActionBar()) {
		redraw();
		return;
	}
	Script::ScriptExecutor &x = Script::ScriptExecutor::instance();
	// Any other holder opens as a container.
	_panelState = actor ? kUiPanelInventory : kUiPanelContainer;
	_inventorySelection = nullptr;
	_inventoryScroll = 0;
	x._itemTaken = x._itemGiven = false;
	_engine->setCursorMode(Script::kMouseUse);
	updateCursor(nullptr);
	redraw();
}

void View1::showSpeechAct(uint16 speaker, const Common::Array<Common::String> &lines, const Common::Point &pos,
                          bool rightSide) {
	_stringBoxLines = lines;
	_panelState = kUiPanelNone;
	_dialogueChoiceCount = 0;
	_speechBoxVisible = true;
	_speaker = getCharacterByIndex(speaker);
	// A lookup entry bound to a different object is not used as the speaker.
	if (_speaker && _speaker->_object != GameObjects::getObjectByIndex(speaker))
		_speaker = nullptr;
	_portraitPos = pos;
	_portraitRightSide = rightSide;
	const Common::Point box = textBoxSize(lines);
	int portraitWidth = 0;
	if (_speaker && _speaker->_object) {
		// The width is the larger of the talking and silent portraits. Each frame is a new copy
		// and is deleted here.
		for (bool silent : {false, true}) {
			AnimFrame *frame = _speaker->getCurrentPortrait(silent, 0);
			if (frame)
				portraitWidth = MAX<int>(portraitWidth, frame->width);
			delete frame;
		}
	}
	const int gap = _engine->isAmiga() ? 10 : 18;
	int x = pos.x;
	if (portraitWidth && !rightSide) {
		x = pos.x + portraitWidth + gap;
	} else if (portraitWidth) {
		// On the right side, the text ends where the portrait gap begins. With pos.x 300, portrait
		// 40, gap 18 and box width 100, t is 242, the text starts at 142 and the portrait sits at
		// 246.
		const int t = pos.x - portraitWidth - gap;
		x = t - box.x;
		_portraitPos = Common::Point((int16)(t + 4), pos.y);
	}
	_textBoxPos = Common::Point((int16)x, pos.y);
	_speakerHasPortrait = _speaker != nullptr;
	uint16 characters = 0;
	Common::String joined;
	for (uint i = 0; i < lines.size(); i++) {
		characters = (uint16)(characters + lines[i].size());
		joined += (i ? " | " : "") + lines[i];
	}
	// The uint16 sum can wrap, and the int16 cast can turn negative; MAX then makes it 1.
	_portraitTalkTicks = (int16)MAX<int>((int16)characters, 1);
	debugC(1, kDebugScript,
	       "Layout speech act: speaker=%u rawPos=(%d,%d) rightSide=%u portraitBorderPos=(%d,%d) textBorderPos=(%d,%d) "
	       "textBorderSize=(%d,%d) text=\"%s\"",
	       speaker, pos.x, pos.y, rightSide, _portraitPos.x, _portraitPos.y, _textBoxPos.x, _textBoxPos.y, box.x, box.y,
	       joined.c_str());
	redraw();
}

void View1::showDialogueChoice(uint16 speaker, const Common::Array<Common::Array<Common::String>> &choices,
                               const Common::Point &pos, bool rightSide) {
	Common::Array<Common::String> lines;
	Common::String spoken;
	_choiceLineCounts.clear();
	for (uint k = 0; k < choices.size(); k++) {
		// Choices [["Yes"], ["No"]] are spoken as "1: Yes . 2: No ".
		spoken += Common::String::format("%s%u: ", k ? ". " : "", k + 1);
		for (const Common::String &line : choices[k]) {
			lines.push_back(line);
			spoken += line + " ";
		}
		// Each choice's line count is kept, since all choice lines are flattened into one box.
		_choiceLineCounts.push_back((uint16)choices[k].size());
	}
	showSpeechAct(speaker, lines, pos, rightSide);
	_engine->sayText(spoken, 0, speaker);
	// Set after `showSpeechAct`, which resets the count to 0.
	_dialogueChoiceCount = (uint16)choices.size();
	_dialogueChoiceActive = true;
}

void View1::addOverlayTextEntry(const OverlayTextEntry &entry) {
	_overlayTextEntries.push_back(entry);
	redraw();
}

void View1::clearOverlayTextEntries() {
	// An empty list skips the redraw.
	if (_overlayTextEntries.empty())
		return;
	_overlayTextEntries.clear();
	redraw();
}


bool View1::hasPersistentActionBar() const {
	// A null engine means no bar.
	return _engine && (_engine->enhancementEnabled(0x100) || _engine->hasPanel());
}

bool View1::shouldShowActionBar() const {
	if (!hasPersistentActionBar() || !_engine->_bottomHudVisible)
		return false;
	if (_viewMode == 1 || _panelState == kUiPanelSaveLoad)
		return false;
	if (!_engine->hasPanel() && (_speechBoxVisible || _dialogueChoiceActive || _stringBoxVisible))
		return false;
	const GameObject *actor = GameObjects::getObjectByIndex((uint16)Scenes::instance().mainActor);
	// Shown only while the main actor's owner is the current scene.
	return actor && actor->owner == Scenes::instance().currentScene;
}

void View1::ensureActionBar() {
	if (!hasPersistentActionBar())
		return;
	if (!_actionBar) {
		_actionBar = std::make_unique<ActionBar>(this);
		if (_inventorySource)
			setInventorySource(_inventorySource);
	}
	const Common::Point size = _engine->gameScreenSize();
	// The view is resized when the game screen size no longer matches its bounds.
	if (_bounds.width() != size.x || _bounds.height() != size.y)
		_bounds = Common::Rect(0, 0, size.x, size.y);
}

} // namespace Qorv2
