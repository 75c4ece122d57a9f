// Reads arbitrary bytes as a text catalogue member of the second game, then
// asks for texts the way the interface and the rooms do.

#include "common/memstream.h"

#include "dashwick/text/strings.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 1 << 20)
		return 0;
	Velmora::DashwickStrings strings(Common::DE_DEU);
	Common::MemoryReadStream in(data, (uint32)size);
	strings.loadCatalogue(in);
	strings.hasInterfaceTexts();
	Velmora::DashwickStrings::formatActionCaption(strings.sceneActionCaption(4030, 0, 5, false, "open"),
	                                              strings.itemName(2, 5), strings.hotspotName(4030, 1));
	strings.combinationCaption(4, 1, 2);
	strings.menuText(Velmora::DashwickStrings::kTextLoad, true);
	return 0;
}
