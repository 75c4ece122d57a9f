#ifndef TOVIK_OPTIONS_H
#define TOVIK_OPTIONS_H

#include "common/array.h"
#include "common/str.h"
#include "common/types.h"

namespace Tovik {

constexpr int kOptionsTextCount = 31;

/** The options menu's custom actions (the ids of the "tovik-keys" keymap). */
enum OptionsAction {
	kOptionsEscape = 1,
	kOptionsConfirm = 2,
	kOptionsUp = 7,
	kOptionsDown = 8,
	kOptionsLeft = 9,
	kOptionsRight = 10,
	kOptionsYes = 15,
	kOptionsNo = 16
};

/**
 * Reads an options text resource: `count` length-prefixed strings and nothing
 * else. Appends them to `texts`; error() names the resource when a string is
 * missing or runs past the end ("Invalid ...") or bytes are left over
 * ("Unexpected data ...").
 */
void parseOptionsTexts(int resourceId, const uint8 *data, int size, int count, Common::Array<Common::String> &texts);

class TovikEngine;

/**
 * The next keymap action of a menu: takes pending events until a custom
 * action starts (true, its id in `id`) or none is left (false). Quit and
 * return-to-launcher requests met on the way set part code 255 and the
 * quit flag.
 */
bool pollMenuAction(TovikEngine &e, int &id);

/** One (line, repeat) pair of a panel picture built from the lines of resource 300. */
struct PanelLine {
	uint8 line;
	uint8 repeat;
};

/** Options menu panel of the CD edition: 115 rows of 234-pixel lines. */
extern const PanelLine kOptionsMenuPanelLines[11];
/** The floppy edition's panel: 106 rows of 214-pixel lines. */
extern const PanelLine kFloppyOptionsMenuPanelLines[11];

} // namespace Tovik

#endif
