// Fuzzes the hotspot table reader: the first 512 bytes of the input are a
// room's palette mask, the rest its metadata chunk; the stage's name rows
// are the metadata's first 41 x 21 bytes. Every lookup and edit of the table
// then runs over the whole range of its arguments.

#include "common/textconsole.h"
#include "graphics/managed_surface.h"

#include "rooms/hotspot_table.h"

#include "velmora_fuzz.h"

#include <cstring>

namespace {

using Velmora::SceneHotspotTable;

Common::Array<uint8> bytes(const uint8_t *data, size_t size) {
	Common::Array<uint8> out;
	out.resize((uint32)size);
	if (size)
		memcpy(out.data(), data, size);
	return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static Graphics::ManagedSurface *saved = nullptr;
	if (!saved) {
		Common::setLogSink(VelmoraFuzz::quiet);
		saved = new Graphics::ManagedSurface(1024, 480);
		for (int y = 0; y < 480; y++)
			for (int x = 0; x < 1024; x++)
				*(byte *)saved->getBasePtr(x, y) = (byte)(x ^ y);
	}
	if (size > (1u << 20))
		return 0;
	const size_t maskSize = size < 512 ? size : 512;
	const Common::Array<uint8> mask = bytes(data, maskSize);
	const Common::Array<uint8> metadata = bytes(data + maskSize, size - maskSize);
	const Common::Array<uint8> rows = bytes(data + maskSize, MIN<size_t>(size - maskSize, 41 * 21));

	SceneHotspotTable table;
	table.load(mask, metadata, rows);
	for (int item = 0; item <= 256; item += 1) {
		table.itemName((uint8)item);
		table.actionTarget((uint8)item);
		for (uint8 strip = 0; strip <= 9; strip++)
			table.verbActionRecord((uint8)item, strip);
		for (uint8 mode = 0; mode <= 3; mode++)
			table.relationActionRecord((uint8)item, (uint8)(item % 23), mode);
	}
	const uint16 edit = size ? data[0] : 0;
	table.addOverrideRectHotspot((uint8)edit, Common::Rect(0, 0, 50, 50));
	table.setOverrideRectHotspot((uint8)edit, Common::Rect());
	table.addFallbackRectHotspot((uint8)(edit + 1), Common::Rect(10, 10, 20, 20));
	table.setVerbActionHandlerByGlobalRecordIndex(edit, 1);
	table.setRelationActionHandler((uint8)edit, (uint8)(edit % 21), 1, 2);
	for (uint16 y = 0; y < 480; y += 37)
		for (uint16 x = 0; x < 640; x += 29) {
			const uint8 item = table.resolveHotspotAt(saved->rawSurface(), x, y, 384, 0);
			VelmoraFuzz::check(item <= 20);
		}
	Common::Array<Graphics::HotspotInfo> positions;
	table.getHotspotPositions(positions, saved->rawSurface(), 384, 0);
	return 0;
}
