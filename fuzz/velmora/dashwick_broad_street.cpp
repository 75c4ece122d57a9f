// Serves arbitrary bytes as the broad street's room archive and builds the
// street's walk map and patches from it for each state of the basement door
// and of the items taken there.

#include "graphics/managed_surface.h"

#include "chunk_archive.h"
#include "dashwick/rooms/chapter4/scene6190.h"
#include "velmora_fuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 1 << 20)
		return 0;
	VelmoraFuzz::engineSetUp();
	VelmoraFuzz::ScopedInputArchive input("broadStreet", data, (uint32)size, {"RESOURCE.F19"});
	Velmora::ChunkArchive archive;
	if (!archive.open(Common::Path("RESOURCE.F19"), 40))
		return 0;
	static Graphics::ManagedSurface background;
	if (!background.w)
		background.create(1460, 600, Graphics::PixelFormat::createFormatRGB565());
	static Common::Array<byte> mask, table, zones;
	for (uint8 door : {0, 3}) {
		uint8 town[97] = {};
		town[70] = door;
		town[7] = door != 0;
		town[6] = 2;
		if (Velmora::Dashwick::Scene6190::loadBackgroundState(archive, town, background, mask, table, zones))
			VelmoraFuzz::check(mask.size() == 1460u * 600u && table.size() == 1536u);
	}
	return 0;
}
