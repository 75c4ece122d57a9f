#ifndef GLIMMARK_PALETTE_SCD_H
#define GLIMMARK_PALETTE_SCD_H

#include "common/func.h"

#include "gfx/palette.h"

namespace Glimmark {

/**
 * The Mega-CD palette: 64 visible colours and a second bank of 64, changed by
 * the game's palette events (sets, cycles, fades), with the raster split
 * that shows the second bank under the character-chat portrait.
 */
class SCDPalette : public Palette {
public:
	/** One queued palette event. */
	struct PalEventSCD {
		uint8 opcode = 0;
		uint8 stepDelay = 0;
		uint8 delayCounter = 0;
		uint8 firstColor = 0;
		uint8 bank = 0;
		uint8 colorCount = 0;
		uint32 paramCursor = 0;
		uint32 paramStart = 0;
		ResourcePointer data;
		uint8 stepCounter = 0;
	};

	static const int kEventSlots = 12;
	static const int kColors = 128;

	SCDPalette(const Graphics::PixelFormat *format, PaletteManager *pm, GraphicsEngine::GfxState &state);
	~SCDPalette() override;

	bool enqueueEvent(ResourcePointer &record) override;
	void processEventQueue() override;
	void clearEvents() override;
	void setDefaults(int mode) override;
	void update() override;
	void hINTCallback(Graphics::SegaRenderer *renderer) override;
	void selectPalettes(uint32 selection) override;
	void getPresetColor(int preset, int index, uint8 &c2, uint8 &c1, uint8 &c0) const override;
	void setColor(int index, uint8 c2, uint8 c1, uint8 c0) override;
	void getColor(int index, uint8 &c2, uint8 &c1, uint8 &c0) const override;
	void adjustColor(int index, int8 d2, int8 d1, int8 d0) override;
	void updateSystemPalette() override;

	const PalEventSCD &event(int slot) const { return _events[slot]; }
	uint16 workingColor(int index) const { return _workPal[index]; }
	uint16 outputColor(int index) const { return _outPal[index]; }
	bool rasterSplitActive() const { return _hINTHandler != nullptr; }

private:
	typedef void (SCDPalette::*EventHandler)(PalEventSCD &evt);
	typedef void (SCDPalette::*HINTHandler)(Graphics::SegaRenderer *renderer);

	void setHINTHandler(int index);
	void hIntHandler_characterChatPortraitPalette(Graphics::SegaRenderer *renderer);
	void hIntHandler_dummy(Graphics::SegaRenderer *) {}

	/** The step timing every handler shares; true when a step is due now. */
	bool stepDue(PalEventSCD &evt);
	/** The colours of the event's range that lie inside the working palette. */
	int rangeCount(const PalEventSCD &evt) const;
	/** The palette at the event's current parameter address. */
	ResourcePointer target(const PalEventSCD &evt) const;
	void fillRange(PalEventSCD &evt, uint16 color);
	/** Moves each field of each colour one level towards `goal(i)`; the event ends after 8 steps. */
	template<class Goal>
	void fadeStep(PalEventSCD &evt, Goal goal);
	void setFromList(PalEventSCD &evt, bool cycle);

	void event_palSet(PalEventSCD &evt);
	void event_palFadeFromBlack(PalEventSCD &evt);
	void event_palFadeToBlack(PalEventSCD &evt);
	void event_palFadeFromWhite(PalEventSCD &evt);
	void event_palFadeToWhite(PalEventSCD &evt);
	void event_palCycle(PalEventSCD &evt);
	void event_palFadeToColor(PalEventSCD &evt);
	void event_palFadeToGrey(PalEventSCD &evt);
	void event_palFadeToPal(PalEventSCD &evt);
	void event_palClear(PalEventSCD &evt);

	static const EventHandler kEventHandlers[11];
	static const HINTHandler kHINTHandlers[2];
	static const uint16 kPresetColors[7][16];
	static const uint16 kDefaultColors[8];

	PalEventSCD _events[kEventSlots];
	int _cursor = 0;
	uint16 _workPal[kColors] = {};
	uint16 _outPal[kColors] = {};
	HINTHandler _hINTHandler = nullptr;
	int _hINTLine = 0;
};

} // namespace Glimmark

#endif
