#include "view/view1.h"

#include "character.h"
#include "qorv2.h"
#include "world.h"

namespace Qorv2 {

View1::View1(Qorv2Engine *engine) : _engine(engine) {
}

View1::~View1() {
	for (Character *c : _characters)
		delete c;
}

Character *View1::getCharacterByIndex(uint16 index) const {
	return index < ARRAYSIZE(_characterLookup) ? _characterLookup[index] : nullptr;
}

int View1::getCharacterArrayIndex(const Character *character) const {
	for (uint i = 0; character && i < _characters.size(); i++)
		if (_characters[i] == character)
			return (int)i;
	return -1;
}

void View1::rebuildCharacterLookupTable() {
	for (Character *&entry : _characterLookup)
		entry = nullptr;
	for (Character *c : _characters)
		if (c && c->_object && !c->_removed && c->_object->index < ARRAYSIZE(_characterLookup))
			_characterLookup[c->_object->index] = c;
}

void View1::deleteCharacter(Character *character) {
	const int i = getCharacterArrayIndex(character);
	if (i < 0)
		return;
	_characters.remove_at(i);
	if (_speaker == character)
		_speaker = nullptr;
	delete character;
	rebuildCharacterLookupTable();
}

void View1::transferPickupTarget(GameObject *target) {
	Script::ScriptExecutor &x = Script::ScriptExecutor::instance();
	if (!target || !x._pickupActor)
		return;
	target->owner = (uint16)(0x400 + x._pickupActor);
	if (Character *c = getCharacterByIndex(target->index))
		c->_removed = true;
	rebuildCharacterLookupTable();
	if (_inventorySource)
		setInventorySource(_inventorySource);
}

void View1::setInventorySource(GameObject *source) {
	_inventorySource = source;
	_inventoryItems.clear();
	if (!source)
		return;
	for (GameObject *object : GameObjects::instance().objects)
		if (object && object->owner == 0x400 + source->index)
			_inventoryItems.push_back(object);
}

void View1::refreshProtagonistInventoryAfterLoad(uint16 protagonist) {
	setInventorySource(GameObjects::getObjectByIndex(protagonist));
}

void View1::openInventory(GameObject *holder) {
	if (!holder)
		return;
	setInventorySource(holder);
	_panelState = holder == GameObjects::getObjectByIndex(1) ? 2 : 3;
	redraw();
}

void View1::showSpeechAct(uint16 speaker, const Common::Array<Common::String> &lines, const Common::Point &pos,
                          bool rightSide) {
	_speaker = getCharacterByIndex(speaker);
	_stringBoxLines = lines;
	_portraitPos = pos;
	_portraitRightSide = rightSide;
	_speechBoxVisible = true;
	_dialogueChoiceActive = false;
	_dialogueChoiceCount = 0;
	redraw();
}

void View1::showDialogueChoice(uint16 speaker, const Common::Array<Common::Array<Common::String>> &choices,
                               const Common::Point &pos, bool rightSide) {
	_speaker = getCharacterByIndex(speaker);
	_stringBoxLines.clear();
	for (const Common::Array<Common::String> &choice : choices)
		for (const Common::String &line : choice)
			_stringBoxLines.push_back(line);
	_portraitPos = pos;
	_portraitRightSide = rightSide;
	_speechBoxVisible = true;
	_dialogueChoiceActive = true;
	_dialogueChoiceCount = (uint16)choices.size();
	redraw();
}

void View1::addOverlayTextEntry(const OverlayTextEntry &entry) {
	_overlayTextEntries.push_back(entry);
	redraw();
}

void View1::clearOverlayTextEntries() {
	_overlayTextEntries.clear();
	redraw();
}

void View1::fadePaletteToBlack(int speed, const Graphics::Palette &palette) {
	(void)palette;
	_fadeSpeed = -speed;
	_fadeLevel = 64;
}

void View1::openScriptActionBar(const Common::Point &pos, Script::MouseMode mode) {
	(void)mode;
	_scriptActionBarOpen = true;
	_scriptActionBarPos = pos;
}

bool View1::hasPersistentActionBar() const {
	return _engine && _engine->enhancementEnabled(0x100);
}

} // namespace Qorv2
