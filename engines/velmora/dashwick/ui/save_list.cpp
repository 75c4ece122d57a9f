// The menu's save list and description page: browsing, choosing, naming and
// the engine's reports, and the thumbnails of the grid.

#include "dashwick/ui/menu.h"

#include "gui/saveload.h"

#include "dashwick/sound/audio.h"

#include <algorithm>

namespace Velmora {

namespace {

// Cell c sits in grid column c % 3 and grid row c / 3, spaced by these pitches from the grid's
// top-left corner.
const int kGridLeft = 377;
const int kGridTop = 107;
const int kColumnPitch = 210;
const int kRowPitch = 139;
const int kColumns = 3;
// The panel is cleared and bevelled before each draw. Rows of _background begin at screen row
// kBackgroundTop, which is also the first row a thumbnail is captured from.
const Common::Rect kPanel(370, 100, 1008, 668);
const int kBevelRings = 4;
const int kBackgroundTop = 84;
const Common::Rect kPicture(588, 252, 792, 372);
const int kDescriptionWidth = 590;
const uint16 kNormal = 0xBD32;
const uint16 kHighlight = 0xFEF9;

// Cell 4 gives column 1 and row 1, so its left edge is 377 + 210 = 587 and its top is 107 + 139 =
// 246.
Common::Rect cellRect(int cell) {
	const int left = kGridLeft + kColumnPitch * (cell % kColumns);
	const int top = kGridTop + kRowPitch * (cell / kColumns);
	return Common::Rect((int16)left, (int16)top, (int16)(left + DashwickMenu::kThumbnailWidth),
	                    (int16)(top + DashwickMenu::kThumbnailHeight));
}

uint16 to565(uint8 r, uint8 g, uint8 b) {
	return (uint16)((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
}

/** One step darker (-1) or lighter (+1) in each field, only when every field can take it. */
uint16 bevelStep(uint16 c, int steps) {
	// Red, green and blue move together. A step is skipped when any field is at its bound: steps
	// -2 on r1 g2 b1 gives r0 g1 b0, and the second step is skipped because red is 0.
	int r = c >> 11, g = (c >> 5) & 0x3F, b = c & 0x1F;
	for (int i = 0; i < std::abs(steps); ++i) {
		if (steps < 0 && r > 0 && g > 0 && b > 0) {
			--r, --g, --b;
		} else if (steps > 0 && r < 31 && g < 31 && b < 31) {
			++r, ++g, ++b;
		}
	}
	return (uint16)(r << 11 | g << 5 | b);
}

} // namespace

void drawThumbnail(Graphics::ManagedSurface &surface, const Graphics::Surface &source, const Common::Rect &rect,
                   bool dimmed) {
	// Any source of two to four bytes per pixel is read through its format's colorToRGB. The
	// target must be 16-bit.
	const int bytes = source.format.bytesPerPixel;
	if (rect.isEmpty() || source.w <= 0 || source.h <= 0 || !source.getPixels() || bytes < 2 || bytes > 4 ||
	    surface.format.bytesPerPixel != 2)
		return;
	const int width = rect.width(), height = rect.height();
	for (int dy = 0; dy < height; ++dy) {
		const int y = rect.top + dy;
		if (y < 0 || y >= surface.h)
			continue;
		// Scaling is nearest neighbour, with int64 products against overflow; a 120-row source
		// drawn into 60 rows reads source row 2 for dy 1.
		const int sy = (int)((int64)dy * source.h / height);
		uint16 *row = (uint16 *)surface.getBasePtr(0, y);
		for (int dx = 0; dx < width; ++dx) {
			const int x = rect.left + dx;
			if (x < 0 || x >= surface.w)
				continue;
			const int sx = (int)((int64)dx * source.w / width);
			uint8 r, g, b;
			source.format.colorToRGB(source.getPixel(sx, sy), r, g, b);
			uint16 c = to565(r, g, b);
			// Halving shifts the whole pixel right; the mask clears the bit each field would
			// otherwise take from the field above it.
			row[x] = dimmed ? (uint16)((c >> 1) & 0x7BEF) : c;
		}
	}
}

void DashwickMenu::browse(Command command, const SaveStateList &saves, int newSlot) {
	// Dropping a held volume control stops the music it was previewing.
	if (_held == kControlVolume)
		stopMenuMusic();
	_held = kControlNone;
	_page = kPageSaves;
	_command = command;
	_saves = saves;
	_newSlot = newSlot;
	_selectedSlot = -1;
	_firstRow = 0;
	_confirmation = kConfirmNone;
	_message.clear();
	// When saving to a free slot, a placeholder entry for it is appended and the view scrolls to
	// it. With n = 14, the start of its grid row is 12, so _firstRow becomes 3.
	if (command == kCommandBrowseSave && newSlot >= 0) {
		_saves.push_back(SaveStateDescriptor(newSlot, text(DashwickStrings::kTextNewSave)));
		const int n = (int)_saves.size() - 1;
		_firstRow = std::max(0, n / kColumns * kColumns - 9);
		_hoveredRow = n;
	} else {
		_hoveredRow = saveAt(_mouse);
	}
	if (_saves.empty())
		_message = text(DashwickStrings::kTextNoSaves);
}

// Returns an index into _saves, or -1 for a point outside every cell or over an empty cell.
int DashwickMenu::saveAt(Common::Point p) const {
	for (int cell = 0; cell < kGridCells; ++cell) {
		if (cellRect(cell).contains(p)) {
			const int row = _firstRow + cell;
			return row < (int)_saves.size() ? row : -1;
		}
	}
	return -1;
}

int DashwickMenu::lastFirstRow() const {
	const int rows = (int)_saves.size();
	// The count is rounded up to whole grid rows before a full grid is subtracted, so the last
	// rows show at the bottom.
	return std::max(0, kColumns * ((rows + kColumns - 1) / kColumns) - kGridCells);
}

// row must index _saves. Locked entries do nothing. Loading returns at once; deleting asks for
// confirmation only when the save is deletable.
DashwickMenu::Command DashwickMenu::clickRow(int row) {
	const SaveStateDescriptor &save = _saves[row];
	if (save.getLocked())
		return kCommandNone;
	_hoveredRow = row;
	_selectedSlot = save.getSaveSlot();
	_description = save.getDescription().substr(0, kMaxDescription);
	switch (_command) {
	case kCommandBrowseLoad:
		return kCommandLoad;
	case kCommandBrowseDelete:
		if (save.getDeletableFlag())
			_confirmation = kConfirmDelete;
		return kCommandNone;
	default:
		// The free slot goes to the naming page with an empty name. An existing save asks before
		// overwriting, and a write-protected one is only selected.
		if (_newSlot >= 0 && _selectedSlot == _newSlot) {
			_description.clear();
			_page = kPageSaveDescription;
		} else if (!save.getWriteProtectedFlag()) {
			_confirmation = kConfirmOverwrite;
		}
		return kCommandNone;
	}
}

void DashwickMenu::scrollTo(int row) {
	row = CLIP(row, 0, (int)_saves.size() - 1);
	_hoveredRow = row;
	// Scrolling up puts the row's grid row at the top; scrolling down places it nine cells below
	// the new first row.
	if (row < _firstRow)
		_firstRow = row / kColumns * kColumns;
	else if (row > _firstRow + kGridCells - 1)
		_firstRow = row / kColumns * kColumns - 9;
	_message.clear();
}

DashwickMenu::Command DashwickMenu::listKey(const Common::KeyState &state) {
	// With nothing hovered, moves start from the first visible entry.
	const int cur = _hoveredRow >= 0 ? _hoveredRow : _firstRow;
	const int last = (int)_saves.size() - 1;
	switch (state.keycode) {
	case Common::KEYCODE_RIGHT:
		scrollTo(cur + 1);
		return kCommandNone;
	case Common::KEYCODE_LEFT:
		scrollTo(cur - 1);
		return kCommandNone;
	case Common::KEYCODE_DOWN:
		scrollTo(cur + kColumns);
		return kCommandNone;
	case Common::KEYCODE_UP:
		scrollTo(cur - kColumns);
		return kCommandNone;
	case Common::KEYCODE_PAGEDOWN:
		scrollTo(cur + kGridCells);
		return kCommandNone;
	case Common::KEYCODE_PAGEUP:
		scrollTo(cur - kGridCells);
		return kCommandNone;
	case Common::KEYCODE_HOME:
		scrollTo(0);
		return kCommandNone;
	case Common::KEYCODE_END:
		scrollTo(last);
		return kCommandNone;
	case Common::KEYCODE_RETURN:
	case Common::KEYCODE_KP_ENTER:
	case Common::KEYCODE_SPACE:
		// With an empty list, cur is 0 and last is -1, so nothing is chosen.
		return cur <= last ? clickRow(cur) : kCommandNone;
	default:
		return character(state.ascii);
	}
}

DashwickMenu::Command DashwickMenu::typeKey(const Common::KeyState &state) {
	// Ctrl or Meta with A clears the whole name; other modified keys are ignored further down.
	const bool ctrlOrMeta = state.flags & (Common::KBD_CTRL | Common::KBD_META);
	if (ctrlOrMeta && state.keycode == Common::KEYCODE_a) {
		_description.clear();
		return kCommandNone;
	}
	if (state.keycode == Common::KEYCODE_BACKSPACE) {
		if (!_description.empty())
			_description.deleteLastChar();
		return kCommandNone;
	}
	if (state.keycode == Common::KEYCODE_RETURN || state.keycode == Common::KEYCODE_KP_ENTER)
		return kCommandSave;
	if (state.flags & (Common::KBD_CTRL | Common::KBD_ALT | Common::KBD_META))
		return kCommandNone;
	// Only printable characters are taken, and only while the name is shorter than
	// kMaxDescription.
	if (state.ascii >= 32 && state.ascii != 127 && _description.size() < kMaxDescription)
		_description += (uint32)state.ascii;
	return kCommandNone;
}

void DashwickMenu::operationDone(bool success) {
	// A failed operation leaves the list, selection and page as they were.
	if (!success)
		return;
	if (_command == kCommandBrowseDelete) {
		bool found = false;
		// Only the first entry with the selected slot is removed.
		for (uint i = 0; i < _saves.size() && !found; ++i) {
			if (_saves[i].getSaveSlot() == _selectedSlot) {
				_saves.remove_at(i);
				found = true;
			}
		}
		const int n = (int)_saves.size();
		// The hover and the first row are pulled back inside the shorter list; an emptied list
		// leaves _hoveredRow at -1.
		_hoveredRow = std::min(_hoveredRow, n - 1);
		_firstRow = std::min(_firstRow, std::max(0, (n - 1) / kColumns * kColumns - 9));
		_selectedSlot = -1;
		if (found && !n)
			_message = text(DashwickStrings::kTextNoSaves);
	} else if (_command == kCommandBrowseSave) {
		_page = kPageOptions;
		_message = text(DashwickStrings::kTextGameSaved);
	}
}

Common::String DashwickMenu::saveDescription() const {
	Common::U32String description = _description;
	// A name of only spaces counts as empty and falls back to the default description that the
	// save/load chooser builds for the slot.
	description.trim();
	if (!description.empty())
		return description.encode();
	const GUI::SaveLoadChooser chooser(Common::U32String(), Common::U32String(), true);
	return chooser.createDefaultSaveDescription(_selectedSlot).encode();
}

void DashwickMenu::captureThumbnail(const Graphics::ManagedSurface &screen) {
	_thumbnail.clear(0);
	// Too small or not 16-bit, the screen leaves the thumbnail black.
	if (screen.format.bytesPerPixel != 2 || screen.w < 5 * kThumbnailWidth ||
	    screen.h < kBackgroundTop + 5 * kThumbnailHeight)
		return;
	for (int ty = 0; ty < kThumbnailHeight; ++ty) {
		uint16 *out = (uint16 *)_thumbnail.getBasePtr(0, ty);
		for (int tx = 0; tx < kThumbnailWidth; ++tx) {
			uint32 r = 0, g = 0, b = 0;
			// Each thumbnail pixel averages a 5 x 5 block, field by field, rounded down. Pixel (2,
			// 1) reads columns 10-14 and rows kBackgroundTop + 5 to + 9.
			for (int y = 0; y < 5; ++y) {
				const uint16 *in = (const uint16 *)screen.getBasePtr(5 * tx, kBackgroundTop + 5 * ty + y);
				for (int x = 0; x < 5; ++x) {
					r += in[x] >> 11;
					g += (in[x] >> 5) & 0x3F;
					b += in[x] & 0x1F;
				}
			}
			out[tx] = (uint16)((r / 25) << 11 | (g / 25) << 5 | b / 25);
		}
	}
}

void DashwickMenu::drawBevel(Graphics::ManagedSurface &surface) const {
	if (_background.empty() || surface.format.bytesPerPixel != 2)
		return;
	// Shading reads from _background rather than the surface, so redrawing the bevel never darkens
	// or lightens it twice.
	const auto shade = [&](int x, int y, int steps) {
		const int by = y - kBackgroundTop;
		if (x < 0 || x >= surface.w || y < 0 || y >= surface.h || x >= _background.w || by < 0 ||
		    by >= _background.h)
			return;
		*(uint16 *)surface.getBasePtr(x, y) = bevelStep(*(const uint16 *)_background.getBasePtr(x, by), steps);
	};
	// The top and bottom edges take the corners.
	for (int i = 0; i < kBevelRings; ++i) {
		// Ring i is i pixels inside the panel. Top edges get one darker step and bottom edges one
		// lighter step; left and right get two of each.
		const int left = kPanel.left + i, right = kPanel.right - 1 - i;
		const int top = kPanel.top + i, bottom = kPanel.bottom - 1 - i;
		for (int x = left; x <= right; ++x) {
			shade(x, top, -1);
			shade(x, bottom, 1);
		}
		for (int y = top + 1; y < bottom; ++y) {
			shade(left, y, -2);
			shade(right, y, 2);
		}
	}
}

void DashwickMenu::drawSaves(Graphics::ManagedSurface &surface) {
	surface.fillRect(kPanel, 0);
	drawBevel(surface);
	if (_page == kPageSaveDescription) {
		drawDescriptionPage(surface);
		return;
	}
	int highlighted = _hoveredRow;
	// While a confirmation is pending, the selected save stays lit instead of the hovered one.
	if (_confirmation != kConfirmNone) {
		highlighted = -1;
		for (uint i = 0; i < _saves.size(); ++i) {
			if (_saves[i].getSaveSlot() == _selectedSlot) {
				highlighted = (int)i;
				break;
			}
		}
	}
	for (int cell = 0; cell < kGridCells; ++cell) {
		const int row = _firstRow + cell;
		if (row >= (int)_saves.size())
			break;
		const Common::Rect rect = cellRect(cell);
		const bool lit = row == highlighted;
		const SaveStateDescriptor &save = _saves[row];
		// The appended free-slot entry shows the thumbnail just captured from the screen, since it
		// has no saved picture yet.
		const bool isNew = _newSlot >= 0 && save.getSaveSlot() == _newSlot && _command == kCommandBrowseSave &&
		                   row == (int)_saves.size() - 1;
		if (isNew)
			drawThumbnail(surface, _thumbnail.rawSurface(), rect, !lit);
		else if (save.getThumbnail())
			drawThumbnail(surface, *save.getThumbnail(), rect, !lit);
		// Entries are labelled from 1 under their picture.
		_interfaceFont.drawString(&surface, Common::U32String(Common::String::format("%u", (uint)row + 1)),
		                          rect.left, rect.top + 116, kThumbnailWidth, lit ? kHighlight : kNormal,
		                          Graphics::kTextAlignCenter);
	}
	const Control hovered = controlAt(_mouse);
	// The arrows appear only when entries lie above or below the visible grid.
	if (_firstRow > 0)
		_interfaceFont.drawChar(surface.surfacePtr(), 0xA4, 340, 355,
		                        hovered == kControlPreviousRows ? kHighlight : kNormal);
	if (_firstRow + kGridCells < (int)_saves.size())
		_interfaceFont.drawChar(surface.surfacePtr(), 0xF0, 340, 385, hovered == kControlNextRows ? kHighlight : kNormal);
}

void DashwickMenu::drawDescriptionPage(Graphics::ManagedSurface &surface) {
	// The free slot shows the captured thumbnail unscaled; another slot shows the hovered save's
	// picture scaled into the frame.
	if (_newSlot >= 0 && _selectedSlot == _newSlot) {
		surface.copyRectToSurface(_thumbnail, kPicture.left, kPicture.top,
		                          Common::Rect(kThumbnailWidth, kThumbnailHeight));
	} else if (_hoveredRow >= 0 && _hoveredRow < (int)_saves.size() && _saves[_hoveredRow].getThumbnail()) {
		drawThumbnail(surface, *_saves[_hoveredRow].getThumbnail(), kPicture, false);
	}
	surface.frameRect(Common::Rect(kPicture.left - 1, kPicture.top - 1, kPicture.right + 1, kPicture.bottom + 1),
	                  kHighlight);
	_interfaceFont.drawString(&surface, text(DashwickStrings::kTextEnterSaveName), 386, 414, 610, kNormal,
	                          Graphics::kTextAlignLeft);
	Common::U32String shown = _description;
	// Leading characters are dropped until the name fits 590 pixels, keeping its end in view; the
	// cursor mark is added afterwards.
	while (!shown.empty() && _interfaceFont.getStringWidth(shown) > kDescriptionWidth)
		shown.erase(0, 1);
	shown += Common::U32String("_");
	_interfaceFont.drawString(&surface, shown, 386, 460, 610, kHighlight, Graphics::kTextAlignLeft);
	drawLabel(surface, DashwickStrings::kTextSave, 690, 518, true, kControlSaveDescription);
}

} // namespace Velmora
