/*
 * Parses an animation resource. Its leading offset table gives at least four section starts:
 * section 0 holds elements (lists of commands with points), section 1 the cels and section 2 the
 * frame lists. Each section starts with its own offset table. The cursor's failed flag is cleared
 * before each record, so one damaged record does not stop the rest, and records whose start lies
 * outside the data are skipped. The resource owns every element, command, cel, frame list and
 * frame it allocates, and the destructor frees each of them.
 */
#include "resources/animation_resource.h"

#include "common/debug.h"
#include "common/textconsole.h"

namespace Brimlock {

AnimationResource::~AnimationResource() {
	for (AnimationElement *element : _elements) {
		for (AnimationCommand *command : element->_commands)
			delete command;
		delete element;
	}
	for (AnimationCel *cel : _cels)
		delete cel;
	for (AnimationFrameList *frameList : _frameLists) {
		for (AnimationFrame *frame : frameList->_frames)
			delete frame;
		delete frameList;
	}
}

// The first entry doubles as the table's byte length, so count = first / 4. For example, first =
// 12 gives 3 entries, the first being 12 itself; first below 4 gives an empty table.
void AnimationResource::loadOffsets(Common::ByteCursor &cursor, Common::Array<uint32> &offsets) {
	offsets.clear();
	const uint32 first = cursor.u32le();
	uint32 count = first / 4;
	debug(8, "AnimationResource::loadOffsets() count = %d", count);
	// A table cannot hold more entries than the data has room for.
	if (count > 0 && count - 1 > cursor.remaining() / 4) {
		warning("AnimationResource::loadOffsets() table of %u entries runs past the resource", count);
		// For example, with 8 bytes left, 2 more entries fit, so count becomes 3.
		count = (uint32)(cursor.remaining() / 4) + 1;
	}
	// If even the first word could not be read, the table stays empty.
	if (cursor.failed())
		return;
	offsets.reserve(count);
	if (count > 0)
		offsets.push_back(first);
	for (uint32 i = 1; i < count; i++)
		offsets.push_back(cursor.u32le());
}

AnimationCommand *AnimationResource::loadAnimationCommand(Common::ByteCursor &cursor) {
	AnimationCommand *command = new AnimationCommand();
	command->_cmd = cursor.u8();
	const uint8 pointCount = cursor.u8();
	command->_arg1 = cursor.u8();
	command->_arg2 = cursor.u8();
	debug(8, "AnimationResource::loadAnimationCommand() cmd = %d; pointsCount = %d; arg1 = %d; arg2 = %d",
	      command->_cmd, pointCount, command->_arg1, command->_arg2);
	// The point count is one byte, so at most 255. A truncated command keeps the points read
	// before fewer than 4 bytes remained.
	for (uint i = 0; i < pointCount && cursor.has(4); i++) {
		Point point;
		point.x = cursor.s16le();
		point.y = cursor.s16le();
		debug(8, "AnimationResource::loadAnimationCommand()\t x = %d; y = %d", point.x, point.y);
		command->_points.push_back(point);
	}
	return command;
}

AnimationElement *AnimationResource::loadAnimationElement(Common::ByteCursor &cursor) {
	AnimationElement *element = new AnimationElement();
	element->_flags = cursor.u8();
	const uint8 commandCount = cursor.u8();
	debug(8, "AnimationResource::loadAnimationElement() cmdCount = %d; flags = %02X", commandCount, element->_flags);
	// Each command needs at least its 4-byte header.
	for (uint i = 0; i < commandCount && cursor.has(4); i++)
		element->_commands.push_back(loadAnimationCommand(cursor));
	return element;
}

AnimationFrameList *AnimationResource::loadAnimationFrameList(Common::ByteCursor &cursor) {
	AnimationFrameList *frameList = new AnimationFrameList();
	// The first byte is unused.
	cursor.u8();
	const uint8 frameCount = cursor.u8();
	debug(8, "AnimationResource::loadAnimationFrameList() frameCount = %d", frameCount);
	// Each frame record is 8 bytes: element index, ticks, x offset and y offset.
	for (uint i = 0; i < frameCount && cursor.has(8); i++) {
		AnimationFrame *frame = new AnimationFrame();
		frame->_elementIndex = cursor.s16le();
		frame->_ticks = cursor.u16le();
		frame->_xOffs = cursor.s16le();
		frame->_yOffs = cursor.s16le();
		debug(8, "AnimationResource::loadAnimationFrameList() elementIndex = %d; ticks = %04X; xOffs = %d; yOffs = %d",
		      frame->_elementIndex, frame->_ticks, frame->_xOffs, frame->_yOffs);
		frameList->_frames.push_back(frame);
	}
	return frameList;
}

// Each cel record holds 2 skipped bytes, width, height, then pixel data up to the next record.
// Entries count from 2 bytes before section 1.
void AnimationResource::loadCels(Common::ByteCursor &cursor, const Common::Array<uint32> &sections) {
	// The cel section ends at the nearest later section start above its own.
	int64 celSectionEnd = sections[2];
	// If section 2's start is 0, the first later section replaces it. After that, any later start
	// above section 1 and below the current end lowers the end: for starts 0, 300, 250 the end
	// goes 0, 300, 250.
	for (uint k = 3; k < sections.size(); k++) {
		if (celSectionEnd == 0)
			celSectionEnd = sections[k];
		else if (sections[k] < celSectionEnd && sections[k] > sections[1])
			celSectionEnd = sections[k];
	}
	Common::Array<uint32> entries;
	cursor.clearFailed();
	cursor.seek(sections[1]);
	loadOffsets(cursor, entries);
	// Puts the section end in entry units, so the last cel's data runs to it. For example, with
	// section 1 at 100, entries {8, 40} and end 200: cel 0 sits at 106 with 40 - 8 - 6 = 26 bytes,
	// and cel 1 sits at 138 with 102 - 40 - 6 = 56 bytes, reaching 200.
	const int64 closing = celSectionEnd - (int64)sections[1] + 2;
	for (uint i = 0; i < entries.size(); i++) {
		const int64 record = (int64)sections[1] + entries[i] - 2;
		// A record outside the data gets no cel, so _cels may hold fewer entries than the table.
		if (record < 0 || record >= (int64)cursor.size())
			continue;
		cursor.clearFailed();
		cursor.seek((size_t)record);
		cursor.u16le();
		AnimationCel *cel = new AnimationCel();
		cel->_width = (int16)cursor.u16le();
		cel->_height = (int16)cursor.u16le();
		const int64 next = i + 1 < entries.size() ? (int64)entries[i + 1] : closing;
		const int64 dataSize = next - (int64)entries[i] - 6;
		// A cel whose data does not fit is still kept, with empty pixel data.
		if (dataSize < 0 || !cursor.has((size_t)dataSize) || cursor.failed())
			warning("AnimationResource::load() cel %u has no pixel data inside the resource", (uint)_cels.size());
		else if (dataSize > 0)
			cel->_data = Common::Array<byte>(cursor.current(), (size_t)dataSize);
		debug(8, "AnimationResource::load() cel width = %d; height = %d; dataSize = %d", cel->_width, cel->_height,
		      (int)cel->_data.size());
		cursor.clearFailed();
		_cels.push_back(cel);
	}
}

// Fewer than four sections stops the program through error(). Elements come first, then cels, then
// frame lists unless section 2's start is 0.
void AnimationResource::load(Common::MemoryReadStream &stream) {
	Common::ByteCursor cursor = cursorOver(stream);
	Common::Array<uint32> sections;
	loadOffsets(cursor, sections);
	if (sections.size() < 4)
		error("AnimationResource::load() Unexpected section count");

	Common::Array<uint32> offsets;
	cursor.seek(sections[0]);
	loadOffsets(cursor, offsets);
	for (uint32 offset : offsets) {
		// Offsets are relative to the section start. The sum is taken in 64 bits so it cannot
		// wrap.
		const uint64 position = (uint64)sections[0] + offset;
		if (position >= cursor.size())
			continue;
		cursor.clearFailed();
		cursor.seek((size_t)position);
		_elements.push_back(loadAnimationElement(cursor));
	}
	cursor.clearFailed();

	loadCels(cursor, sections);

	if (sections[2] == 0)
		return;
	cursor.clearFailed();
	cursor.seek(sections[2]);
	// loadOffsets() clears the array before refilling it.
	loadOffsets(cursor, offsets);
	for (uint32 offset : offsets) {
		const uint64 position = (uint64)sections[2] + offset;
		if (position >= cursor.size())
			continue;
		cursor.clearFailed();
		cursor.seek((size_t)position);
		_frameLists.push_back(loadAnimationFrameList(cursor));
	}
}

} // namespace Brimlock
