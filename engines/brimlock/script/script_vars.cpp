// Script variables, the read-only system values, text paks and the message
// chosen for a look, an act or an item use.

#include "brimlock.h"

#include "common/textconsole.h"

#include "resources/basic_resources.h"
#include "resources/resource_manager.h"

#include <cstdlib>

namespace Brimlock {

namespace {

// Sizes of the two variable tables; scriptVar rejects any index outside them.
const int16 kGlobalVarCount = 250;
const int16 kModuleVarCount = 300;
const int16 kTextResourceType = 3;
const int16 kInteractionLook = -1;
const int16 kInteractionAct = -6;

} // namespace

/** The variable `n` of a table of `count`, or null (with a warning) outside it. */
template<class T>
static T *scriptVar(T *table, int16 count, int16 n, const char *who) {
	if (n >= 0 && n < count)
		return &table[n];
	warning("BrimlockEngine::%s() variable %d does not exist", who, n);
	return nullptr;
}

int16 BrimlockEngine::getGlobalScriptVar(int16 n) const {
	// A rejected index reads as 0, after the warning.
	const int16 *v = scriptVar(_globalScriptVars, kGlobalVarCount, n, "getGlobalScriptVar");
	return v ? *v : 0;
}

void BrimlockEngine::setGlobalScriptVar(int16 n, int16 value) {
	// A rejected index drops the write, after the warning.
	if (int16 *v = scriptVar(_globalScriptVars, kGlobalVarCount, n, "setGlobalScriptVar"))
		*v = value;
}

int16 BrimlockEngine::getModuleScriptVar(int16 n) const {
	const int16 *v = scriptVar(_moduleScriptVars, kModuleVarCount, n, "getModuleScriptVar");
	return v ? *v : 0;
}

void BrimlockEngine::setModuleScriptVar(int16 n, int16 value) {
	if (int16 *v = scriptVar(_moduleScriptVars, kModuleVarCount, n, "setModuleScriptVar"))
		*v = value;
}

int16 BrimlockEngine::getSysVar(int16 n) const {
	// Only 4 to 9 name values; every other index, including 0 to 3, reads as 0. These values are
	// read here, never set.
	switch (n) {
	case 4:
		return _prevScene;
	case 5:
		return _prevModule;
	case 6:
		return _dialogSelectedKeyword;
	case 7:
		return _currentScene;
	case 8:
		return _currentModule;
	case 9:
		return _interactionKind;
	default:
		return 0;
	}
}

void BrimlockEngine::resetGlobalScriptVars() {
	for (int16 &v : _globalScriptVars)
		v = 0;
	// Set after the loop, which would otherwise overwrite it: every global starts at 0 except
	// variable 0, which starts at -1.
	_globalScriptVars[0] = -1;
}

int16 BrimlockEngine::loadTextResource(Common::String &pakName, int16 pakSlot) {
	// pakName is the caller's string and is changed in place. After makeLanguageString, a name
	// longer than 2 characters gets 'T' as its third character, e.g. "AB1X" becomes "ABTX".
	pakName = makeLanguageString(pakName);
	if (pakName.size() > 2)
		pakName.setChar('T', 2);
	return _resourceManager->load<TextResource>(pakName, pakSlot, kTextResourceType);
}

void BrimlockEngine::getInteractMessage(Common::String &pakName, int16 pakSlot, const Common::String &prefix,
                                        int16 &textCacheSlot, Common::String &key) {
	textCacheSlot = loadTextResource(pakName, pakSlot);
	const TextResource *texts = _resourceManager->get<TextResource>(textCacheSlot);
	// The key is the prefix plus LOOK or ACT. Otherwise it is the prefix, 'O' and the held item in
	// two digits, e.g. prefix "GATE" and item 7 give "GATEO07", falling back to prefix plus "OBJ"
	// when that key is missing.
	if (_interactionKind == kInteractionLook) {
		key = prefix + "LOOK";
	} else if (_interactionKind == kInteractionAct) {
		key = prefix + "ACT";
	} else {
		key = Common::String::format("%sO%02d", prefix.c_str(), _heldInventoryItem);
		if (texts->getIndex(key) < 0)
			key = prefix + "OBJ";
	}
	if (texts->getIndex(key) >= 0)
		return;

	// When no key is found, the first pak is unloaded and slot 1 of the shared pak is loaded
	// instead; that is the textCacheSlot the caller receives.
	_resourceManager->unload(textCacheSlot);
	Common::String globalPak = "F_QELTXT";
	textCacheSlot = loadTextResource(globalPak, 1);
	texts = _resourceManager->get<TextResource>(textCacheSlot);
	const char *base = "DOBJ", *countKey = "MAXOBJ";
	if (_interactionKind == kInteractionLook) {
		base = "DLOOK";
		countKey = "MAXLOOK";
	} else if (_interactionKind == kInteractionAct) {
		base = "DACT";
		countKey = "MAXACT";
	}
	int n = 0;
	// The count is the first line of the count text's first page, and a missing key, empty text or
	// non-numeric line gives 0. With a count of 3, getRandomNumber(2) picks 0 to 2, so a look gets
	// DLOOK00, DLOOK01 or DLOOK02.
	if (texts->getIndex(countKey) >= 0) {
		const TextItem &count = texts->getText(countKey);
		const int m = count._pages.empty() || count._pages[0].empty() ? 0 : atoi(count._pages[0][0].c_str());
		// A count below 1 names no message: the first one is shown.
		if (m >= 1)
			n = (int)_rnd.getRandomNumber((uint)(m - 1));
	}
	key = Common::String::format("%s%02d", base, n);
}

} // namespace Brimlock
