/*
 * Loads outline fonts through FreeType from an in-memory copy of the font file, sizes them, and
 * serves the Font interface from glyphs rendered on first use. TTFFont::load() must succeed before
 * any other member is used; loadTTFFont() discards a font whose load fails. Metrics, widths,
 * kerning and drawing all go through glyph(), which caches each character's coverage bitmap.
 * drawChar() blends that bitmap into the target surface. Font files are read by readFontFile(),
 * which searches ZIP font archives and then the search manager.
 */
#include "graphics/ttf.h"

#include "common/archive.h"
#include "common/engine-data.h"
#include "common/fs.h"
#include "common/ptr.h"
#include "common/stream.h"
#include "common/zip-archive.h"
#include "graphics/font.h"
#include "graphics/freetype.h"
#include "graphics/surface.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace Graphics {

namespace {

/** The host's font archives, in the order they are searched. */
const char *const kFontArchives[] = {"fonts.dat", "fonts-cjk.dat"};
/** Font files larger than this are refused (the largest CJK faces are about 16 MB). */
constexpr int64 kMaxFontFileSize = 64 * 1024 * 1024;
/** Sizes outside 1..this are refused. */
constexpr int kMaxFontSize = 512;

// Values are 26.6 fixed point, with 6 fractional bits. Example: ceil26_6(65), just over one pixel,
// gives (65 + 63) >> 6 = 2.
int ceil26_6(FT_Pos v) {
	return (int)((v + 63) >> 6);
}

// Example: 96 (1.5 px) rounds to 128 >> 6 = 2, and 95 rounds to 1.
int round26_6(FT_Pos v) {
	return (int)((v + 32) >> 6);
}

/** One rendered glyph: 8-bit coverage, placed relative to the pen and the line's top. */
struct Glyph {
	// Row-major, width * height bytes, from 0 (empty) to 255 (fully covered).
	std::vector<byte> coverage;
	int width = 0, height = 0;
	// `top` is measured down from the line's top, not from the baseline.
	int left = 0, top = 0;
	int advance = 0;
	// FreeType's glyph index, kept for kerning lookups. It is never 0, since missing glyphs are
	// not stored as Glyph objects.
	FT_UInt index = 0;
};

// Owns a FreeType library and one face built over `_data`. The destructor releases the face before
// the library it belongs to.
class TTFFont : public Font {
public:
	~TTFFont() override;

	bool load(std::vector<byte> data, int size, TTFSizeMode sizeMode, uint dpiX, uint dpiY, TTFRenderMode renderMode,
	          const uint32 *mapping);

	int getFontHeight() const override { return _ascent + _descent; }
	Common::String getFontName() const override { return _name; }
	int getFontAscent() const override { return _ascent; }
	int getFontDescent() const override { return _descent; }
	int getMaxCharWidth() const override { return _maxWidth; }
	int getCharWidth(uint32 chr) const override;
	int getKerningOffset(uint32 left, uint32 right) const override;
	Common::Rect getBoundingBox(uint32 chr) const override;
	void drawChar(Surface *dst, uint32 chr, int x, int y, uint32 color) const override;

private:
	// Only codes below 256 are remapped; all others are passed through as Unicode.
	uint32 toUnicode(uint32 chr) const { return _hasMapping && chr < 256 ? _mapping[chr] : chr; }
	/** The rendered glyph of `chr`, cached; null when the face cannot render it. */
	const Glyph *glyph(uint32 chr) const;

	/** The face reads these bytes for as long as it lives. */
	std::vector<byte> _data;
	FT_Library _library = nullptr;
	FT_Face _face = nullptr;
	FT_Int32 _loadFlags = 0;
	FT_Render_Mode _renderMode = FT_RENDER_MODE_NORMAL;
	bool _kerning = false;
	int _ascent = 0, _descent = 0, _maxWidth = 0;
	Common::String _name;
	uint32 _mapping[256] = {};
	bool _hasMapping = false;
	// Keyed by the caller's character code before mapping. It is mutable so const queries can fill
	// it. A null entry records a character that cannot be rendered, so FreeType is not asked
	// again.
	mutable std::unordered_map<uint32, std::unique_ptr<Glyph>> _glyphs;
};

TTFFont::~TTFFont() {
	if (_face)
		FreeType::Done_Face(_face);
	if (_library)
		FreeType::Done_FreeType(_library);
}

bool TTFFont::load(std::vector<byte> data, int size, TTFSizeMode sizeMode, uint dpiX, uint dpiY,
                   TTFRenderMode renderMode, const uint32 *mapping) {
	if (size <= 0 || size > kMaxFontSize || data.empty() || (int64)data.size() > kMaxFontFileSize)
		return false;
	// Moved into the member before New_Memory_Face(), because the face keeps reading these bytes.
	// A false return from anywhere below leaves partly built state for the destructor to release.
	_data = std::move(data);
	if (FreeType::Init_FreeType(&_library) ||
	    FreeType::New_Memory_Face(_library, _data.data(), (FT_Long)_data.size(), 0, &_face))
		return false;
	// Bitmap-only faces are refused; the sizing below needs a scalable face.
	if (!FT_IS_SCALABLE(_face))
		return false;

	int pixels = size;
	if (sizeMode == kTTFSizeModeCell) {
		// The em size whose ascender plus descender make the asked line height.
		const int64 lineUnits = (int64)_face->ascender - _face->descender;
		if (lineUnits <= 0)
			return false;
		// Example: size 20, 2048 units per em, ascender 1854 and descender -434 give 20 * 2048 /
		// 2288 = 17 pixels per em.
		pixels = std::max<int>(1, (int)((int64)size * _face->units_per_EM / lineUnits));
	}
	FT_Error error;
	// When only one resolution is given, it is used for both axes. The char size is in 26.6, hence
	// the factor 64.
	if (dpiX || dpiY)
		error = FT_Set_Char_Size(_face, 0, (FT_F26Dot6)pixels * 64, dpiX ? dpiX : dpiY, dpiY ? dpiY : dpiX);
	else
		error = FT_Set_Pixel_Sizes(_face, 0, (FT_UInt)pixels);
	if (error)
		return false;

	// Only monochrome changes the render mode; light and normal differ only in hinting.
	switch (renderMode) {
	case kTTFRenderModeLight:
		_loadFlags = FT_LOAD_TARGET_LIGHT;
		break;
	case kTTFRenderModeMonochrome:
		_loadFlags = FT_LOAD_TARGET_MONO;
		_renderMode = FT_RENDER_MODE_MONO;
		break;
	default:
		_loadFlags = FT_LOAD_TARGET_NORMAL;
		break;
	}
	_kerning = FT_HAS_KERNING(_face);
	const FT_Size_Metrics &metrics = _face->size->metrics;
	_ascent = ceil26_6(metrics.ascender);
	// FreeType's descender is negative, so it is negated to give a positive descent.
	_descent = ceil26_6(-metrics.descender);
	_maxWidth = ceil26_6(metrics.max_advance);
	// A face whose scaled ascent plus descent is not positive would have no line height, so it is
	// refused.
	if (_ascent + _descent <= 0)
		return false;
	_name = Common::String(_face->family_name ? _face->family_name : "");
	if (mapping) {
		std::copy(mapping, mapping + 256, _mapping);
		_hasMapping = true;
	}
	return true;
}

const Glyph *TTFFont::glyph(uint32 chr) const {
	auto found = _glyphs.find(chr);
	if (found != _glyphs.end())
		return found->second.get();
	std::unique_ptr<Glyph> g;
	const FT_UInt index = FreeType::Get_Char_Index(_face, toUnicode(chr));
	// Index 0 is the missing glyph. A failed lookup, load or render leaves `g` null, and that null
	// is cached.
	if (index && !FreeType::Load_Glyph(_face, index, _loadFlags) && !FT_Render_Glyph(_face->glyph, _renderMode)) {
		const FT_GlyphSlot slot = _face->glyph;
		const FT_Bitmap &bitmap = slot->bitmap;
		g = std::make_unique<Glyph>();
		g->index = index;
		g->advance = round26_6(slot->advance.x);
		g->left = slot->bitmap_left;
		// Example: ascent 15 and bitmap_top 12 put the bitmap's first row 3 pixels below the
		// line's top.
		g->top = _ascent - slot->bitmap_top;
		g->width = (int)bitmap.width;
		g->height = (int)bitmap.rows;
		g->coverage.resize((size_t)g->width * g->height);
		const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
		for (int y = 0; y < g->height; y++) {
			// FreeType's pitch is signed, so the row offset is computed as ptrdiff_t.
			const byte *row = bitmap.buffer + (ptrdiff_t)y * bitmap.pitch;
			byte *out = &g->coverage[(size_t)y * g->width];
			for (int x = 0; x < g->width; x++)
				out[x] = mono ? ((row[x >> 3] >> (7 - (x & 7))) & 1) * 255 : row[x];
		}
	}
	const Glyph *result = g.get();
	// Stored even when null, which caches the failure.
	_glyphs.emplace(chr, std::move(g));
	return result;
}

int TTFFont::getCharWidth(uint32 chr) const {
	const Glyph *g = glyph(chr);
	return g ? g->advance : 0;
}

int TTFFont::getKerningOffset(uint32 left, uint32 right) const {
	if (!_kerning)
		return 0;
	const Glyph *a = glyph(left);
	const Glyph *b = glyph(right);
	FT_Vector kerning;
	// Either character lacking a glyph, or FreeType failing, gives no kerning.
	if (!a || !b || FreeType::Get_Kerning(_face, a->index, b->index, FT_KERNING_DEFAULT, &kerning))
		return 0;
	// FT_KERNING_DEFAULT returns a scaled value in 26.6, which is rounded to whole pixels.
	return round26_6(kerning.x);
}

Common::Rect TTFFont::getBoundingBox(uint32 chr) const {
	const Glyph *g = glyph(chr);
	if (!g)
		return Common::Rect();
	return Common::Rect((int16)g->left, (int16)g->top, (int16)(g->left + g->width), (int16)(g->top + g->height));
}

// (x, y) is the pen position at the line's top; the glyph's offsets place its bitmap relative to
// that point.
void TTFFont::drawChar(Surface *dst, uint32 chr, int x, int y, uint32 color) const {
	const Glyph *g = glyph(chr);
	if (!dst || !g || !dst->getPixels())
		return;
	const int bpp = dst->format.bytesPerPixel;
	// Surfaces with 3 bytes per pixel, or any other size, get nothing drawn.
	if (bpp != 1 && bpp != 2 && bpp != 4)
		return;
	byte cr = 0, cg = 0, cb = 0;
	if (bpp > 1)
		dst->format.colorToRGB(color, cr, cg, cb);
	const int x0 = x + g->left, y0 = y + g->top;
	// Glyph columns and rows outside the surface are skipped. Example: x0 = -3, width 10, surface
	// width 5 give columns 3 to 7, drawn at x 0 to 4.
	const int fromX = std::max(0, -x0), toX = std::min(g->width, (int)dst->w - x0);
	const int fromY = std::max(0, -y0), toY = std::min(g->height, (int)dst->h - y0);
	for (int gy = fromY; gy < toY; gy++) {
		const byte *cover = &g->coverage[(size_t)gy * g->width];
		byte *row = (byte *)dst->getBasePtr(0, y0 + gy);
		for (int gx = fromX; gx < toX; gx++) {
			const uint c = cover[gx];
			if (!c)
				continue;
			byte *p = row + (ptrdiff_t)(x0 + gx) * bpp;
			if (bpp == 1) {
				// Palette surfaces cannot blend, so a pixel is set only when coverage is at least
				// 128.
				if (c >= 128)
					*p = (byte)color;
				continue;
			}
			uint32 pixel;
			// Full coverage writes `color` unchanged, including its alpha.
			if (c == 255) {
				pixel = color;
			} else {
				// Partial coverage blends each channel by c / 255 against the pixel already there,
				// rounding, and keeps the destination's alpha. Example: c = 128, new red 255, old
				// red 0 give (32640 + 127) / 255 = 128.
				const uint32 old = bpp == 2 ? *(const uint16 *)p : *(const uint32 *)p;
				byte a, r, gg, b;
				dst->format.colorToARGB(old, a, r, gg, b);
				const uint inv = 255 - c;
				r = (byte)((cr * c + r * inv + 127) / 255);
				gg = (byte)((cg * c + gg * inv + 127) / 255);
				b = (byte)((cb * c + b * inv + 127) / 255);
				pixel = dst->format.ARGBToColor(a, r, gg, b);
			}
			if (bpp == 2)
				*(uint16 *)p = (uint16)pixel;
			else
				*(uint32 *)p = pixel;
		}
	}
}

/** A font archive by name: through the search manager, else in the host data folders. */
Common::Archive *openFontArchive(const char *name) {
	Common::SeekableReadStream *stream = SearchMan.createReadStreamForMember(Common::Path(name));
	if (!stream) {
		// The first data folder holding a regular file of that name is used.
		for (const Common::Path &folder : Common::getEngineDataPaths()) {
			Common::FSNode node = Common::FSNode(folder).getChild(name);
			if (node.exists() && !node.isDirectory() && (stream = node.createReadStream()))
				break;
		}
	}
	return stream ? Common::makeZipArchive(stream, true) : nullptr;
}

bool readWhole(Common::SeekableReadStream *input, std::vector<byte> &out) {
	// Takes ownership of `input` at once, so the stream is deleted on every return. A null input
	// yields false.
	Common::ScopedPtr<Common::SeekableReadStream> stream(input);
	if (!stream)
		return false;
	const int64 size = stream->size();
	// The same size cap as TTFFont::load(). The seek makes the read start at the file's beginning.
	if (size <= 0 || size > kMaxFontFileSize || !stream->seek(0))
		return false;
	out.resize((size_t)size);
	// On a short read the result is false, though `out` keeps its new size.
	return stream->read(out.data(), (uint32)size) == (uint32)size;
}

} // namespace

bool readFontFile(const Common::String &filename, std::vector<byte> &out) {
	const Common::Path path(filename);
	for (const char *archiveName : kFontArchives) {
		// Each archive is destroyed at the end of its iteration, after readWhole() has fully read
		// the member stream from it.
		Common::ScopedPtr<Common::Archive> archive(openFontArchive(archiveName));
		if (archive && readWhole(archive->createReadStreamForMember(path), out))
			return true;
	}
	return readWhole(SearchMan.createReadStreamForMember(path), out);
}

Font *loadTTFFont(std::vector<byte> fontData, int size, TTFSizeMode sizeMode, uint dpiX, uint dpiY,
                  TTFRenderMode renderMode, const uint32 *mapping) {
	// Deletes the font if load() fails; on success the caller owns the released pointer.
	auto font = std::make_unique<TTFFont>();
	if (!font->load(std::move(fontData), size, sizeMode, dpiX, dpiY, renderMode, mapping))
		return nullptr;
	return font.release();
}

Font *loadTTFFontFromArchive(const Common::String &filename, int size, TTFSizeMode sizeMode, uint dpiX, uint dpiY,
                             TTFRenderMode renderMode, const uint32 *mapping) {
	std::vector<byte> data;
	if (!readFontFile(filename, data))
		return nullptr;
	// The bytes are moved, not copied, into the font, which keeps them for its face.
	return loadTTFFont(std::move(data), size, sizeMode, dpiX, dpiY, renderMode, mapping);
}

} // namespace Graphics
