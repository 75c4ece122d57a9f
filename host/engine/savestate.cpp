/*
 * Implements the save-slot descriptor's text formatting and thumbnail ownership, and sorts save
 * lists by slot.
 */
#include "engine/savestate.h"

#include "graphics/surface.h"

#include <algorithm>

SaveStateDescriptor::SaveStateDescriptor() = default;

SaveStateDescriptor::SaveStateDescriptor(int slot, const Common::U32String &description)
    : _slot(slot), _description(description) {}

void SaveStateDescriptor::setThumbnail(Graphics::Surface *thumbnail) {
	// With the deleter attached, the last copy sharing the surface frees it through
	// SurfaceDeleter.
	if (thumbnail)
		_thumbnail.reset(thumbnail, Graphics::SurfaceDeleter());
	else
		_thumbnail.reset();
}

Common::String SaveStateDescriptor::getPlayTimeText() const {
	// Seconds are dropped: 43,500,000 ms is 725 minutes, shown as "12:05".
	uint32 minutes = _playTime / 60000;
	return Common::String::format("%u:%02u", minutes / 60, minutes % 60);
}

void SaveStateDescriptor::setSaveDate(int year, int month, int day) {
	_saveDate = Common::String::format("%04d-%02d-%02d", year, month, day);
}

void SaveStateDescriptor::setSaveTime(int hour, int minutes) {
	_saveTime = Common::String::format("%02d:%02d", hour, minutes);
}

void sortSaveStateListBySlot(SaveStateList &list) {
	// stable_sort keeps saves with equal slots in their original order.
	std::stable_sort(list.begin(), list.end(), SaveStateDescriptorSlotComparator());
}
