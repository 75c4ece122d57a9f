// Fuzzes the readers of a room's bottom panels and of the options page: the
// input is served as RESOURCE.000, the panel art, object colours and item
// tiles are read from it and drawn, and the options page reads its picture
// and object colours from it and composes its screen. Nothing may read or
// write outside the arrays, whatever the tables say.
//
// The first input byte picks the item tiles asked for.

#include "game_strings.h"
#include "gameplay_state.h"
#include "rooms/gameplay_loop.h"
#include "rooms/panel_art.h"
#include "ui/options_menu.h"
#include "velmora.h"

#include "velmora_fuzz.h"

namespace {

using namespace Velmora;

void drawPanels(const GameplayPanelArt &art, uint8 selector) {
	Common::Array<uint8> palette(768, 0);
	art.applyInteractiveObjectPalette(palette);
	Graphics::Surface room, screen;
	room.create(1024, 480, Graphics::PixelFormat::createFormatCLUT8());
	screen.create(640, 480, Graphics::PixelFormat::createFormatCLUT8());
	GameplayState state;
	GameplayPanelState panel;
	panel.verbPanelOpen = true;
	art.drawVerbPanel(screen, room, 0, 0, panel, nullptr);
	panel.verbPanelOpen = false;
	panel.inventoryPanelOpen = true;
	art.drawDialogueInventoryPanel(screen, room, 0, 0, panel, state, nullptr);
	Common::Array<uint8> page;
	for (uint8 code = selector & 7; code < 64; code += 8)
		art.loadInventoryItemTilePage(code, page);
	room.free();
	screen.free();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	VelmoraFuzz::EngineSetUp &setUp = VelmoraFuzz::engineSetUp();
	if (size < 1 || size > 0x7FFFFFFF)
		return 0;
	VelmoraFuzz::ScopedInputArchive input("fuzz-panel-art", data + 1, (uint32)(size - 1), {"RESOURCE.000"});
	const VelmoraGameStrings *strings = getGameStrings(Common::ES_ESP, false);
	if (strings) {
		GameplayPanelArt art(*strings);
		if (art.load())
			drawPanels(art, data[0]);
	}
	VelmoraEngine engine(setUp.system, &setUp.desc);
	GameplayOptionsMenu menu(&engine);
	menu.loadMenuFramebuffer();
	menu.loadObjectPalette();
	menu.composeScreen();
	return 0;
}
