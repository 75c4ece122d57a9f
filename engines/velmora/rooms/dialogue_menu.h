#ifndef VELMORA_ROOMS_DIALOGUE_MENU_H
#define VELMORA_ROOMS_DIALOGUE_MENU_H

#include "common/array.h"
#include "common/rect.h"
#include "common/str.h"
#include "common/types.h"

namespace Velmora {

class VelmoraEngine;

/** One conversation choice of a room (8 bytes; the menu reads three of them). */
struct DialogueChoiceRecord {
	uint8 isAvailable = 0;
	uint8 reserved1 = 0;
	uint8 reserved2 = 0;
	uint8 textId = 0;
	uint8 reserved4 = 0;
	uint8 reserved5 = 0;
	uint8 isSelectable = 0;
	uint8 reserved7 = 0;
};

struct DialogueMenuLine {
	Common::String text;
	uint8 choiceId = 0;
	bool firstRowOfChoice = false;
	bool enabled = false;
};

/** The built menu, handed to the room for drawing. */
struct DialogueMenuState {
	static const uint8 kNone = 0xFF;
	static const uint8 kMaxRows = 10;
	static const int kRowHeight = 21;
	/** Screen row just below the last choice row. */
	static const int kRowsBottom = 468;

	Common::Array<DialogueMenuLine> lines;
	uint8 rowCount = 0;
	uint8 highlightedLine = kNone;

	/** The choice of an enabled line; kNone otherwise. */
	uint8 choiceForLine(uint8 line) const;
	/** Screen y of the top of row `row`, as the panel draws it. */
	int rowTop(uint8 row) const { return kRowsBottom - kRowHeight * (rowCount - row); }
	/** The enabled row at screen y; kNone outside the rows. */
	uint8 rowAt(int y) const;
};

class DialogueMenuDelegate {
public:
	virtual ~DialogueMenuDelegate() {}
	virtual Common::String dialogueMenuText(uint8 textGroup, uint8 textId) const = 0;
	virtual uint8 redirectDialogueMenuChoice(uint8 level, uint8 menu, uint8 choice) const { return choice; }
	virtual void advanceDialogueMenu(uint32 elapsedMs) = 0;
	virtual void drawDialogueMenuFrame() = 0;
	virtual void presentDialogueMenuFrame(const DialogueMenuState &state) = 0;
};

/** The conversation choice menu at the bottom of a room. */
class DialogueMenu {
public:
	static const uint8 kLevels = 10;
	static const uint8 kMenus = 10;
	static const uint8 kChoices = 7;
	static const uint32 kMaxRowChars = 100;
	static const int kMaxRowWidth = 614;

	DialogueMenu(VelmoraEngine *engine, DialogueMenuDelegate *delegate) : _engine(engine), _delegate(delegate) {}

	/** The chosen choice 0..6, or 0xFF when nothing was chosen. */
	uint8 choose(uint8 textGroup, const Common::Array<DialogueChoiceRecord> &records, uint8 level, uint8 menu);
	bool build(uint8 textGroup, const Common::Array<DialogueChoiceRecord> &records, uint8 level, uint8 menu,
	           uint8 &selectableCount);
	/** Appends the rows of one choice; false when nothing was appended. */
	bool appendWrappedChoiceText(uint8 choiceId, const Common::String &text, bool enabled);
	/** Drains the host's events; true when the game is quitting. */
	bool pollEvents(bool &clicked, bool &cancelled);
	bool animateChoiceRedirect(uint8 choice);
	/** Sleeps while dropping events; true when the game is quitting. */
	bool waitForChoiceRedirect(uint32 ms);

	const DialogueMenuState &state() const { return _state; }

private:
	void highlightAt(const Common::Point &p);
	void drawAndPresent();

	VelmoraEngine *_engine;
	DialogueMenuDelegate *_delegate;
	DialogueMenuState _state;
	uint8 _clickedLine = DialogueMenuState::kNone;
};

} // namespace Velmora

#endif
