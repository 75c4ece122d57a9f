// Fuzzes "all.bin" with its caption records: the input is the archive; every
// record named like a caption record is looked up and read entry by entry,
// as the game's movies and the gallery read them.

#include "../fuzz_support.h"

#include "cinema/cinema_viewer.h"
#include "resources/caption_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzSupport::setUp();
	if (size > 0x40000)
		return 0;
	const Common::Array<byte> allBin(data, (uint)size);
	for (int movie = 0; movie < 8; movie++) {
		uint32 length = 0;
		const byte *record = Olm::findAllBinRecordData(allBin, Common::String::format("MES%04d.TXT", movie), length);
		if (!record)
			continue;
		FuzzSupport::check(record >= allBin.data() && length <= allBin.size() &&
		                   (size_t)(record - allBin.data()) <= allBin.size() - length);
		const Common::Array<Olm::CinemaCaption> gallery =
		    Olm::parseCinemaCaptions(record, length, Common::kWindows932);
		FuzzSupport::check(gallery.size() <= length / 2 + 1);
		const Common::Array<byte> captions(record, length);
		uint32 cursor = 0;
		Olm::CaptionEntry entry;
		while (cursor < captions.size() && Olm::readCaptionEntry(captions, cursor, entry))
			FuzzSupport::check(cursor <= captions.size() && entry.line1.size() < 40 && entry.line2.size() < 40);
	}
	return 0;
}
