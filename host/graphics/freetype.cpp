/*
 * Each function forwards its arguments unchanged to the FreeType function of the same name with
 * the FT_ prefix and returns that function's result. Plug-ins reach FreeType only through this
 * namespace. A typical order of calls is: library, then memory face, then size request, then char
 * index and glyph load, then optional stroking and bitmap conversion. Each object is released with
 * its matching Done call, faces before the library.
 */
#include "graphics/freetype.h"

namespace Graphics {
namespace FreeType {

FT_Error Init_FreeType(FT_Library *alibrary) {
	return FT_Init_FreeType(alibrary);
}

FT_Error Done_FreeType(FT_Library library) {
	return FT_Done_FreeType(library);
}

FT_Error New_Memory_Face(FT_Library library, const FT_Byte *file_base, FT_Long file_size, FT_Long face_index,
                         FT_Face *aface) {
	return FT_New_Memory_Face(library, file_base, file_size, face_index, aface);
}

FT_Error Done_Face(FT_Face face) {
	return FT_Done_Face(face);
}

FT_Error Request_Size(FT_Face face, FT_Size_Request req) {
	return FT_Request_Size(face, req);
}

// FreeType returns glyph index 0 when the face has no glyph for the code point.
FT_UInt Get_Char_Index(FT_Face face, FT_ULong charcode) {
	return FT_Get_Char_Index(face, charcode);
}

// The kerning vector is in 26.6 fixed point for the default kerning mode, so 64 units make one
// pixel.
FT_Error Get_Kerning(FT_Face face, FT_UInt left_glyph, FT_UInt right_glyph, FT_UInt kern_mode, FT_Vector *akerning) {
	return FT_Get_Kerning(face, left_glyph, right_glyph, kern_mode, akerning);
}

FT_Error Load_Glyph(FT_Face face, FT_UInt glyph_index, FT_Int32 load_flags) {
	return FT_Load_Glyph(face, glyph_index, load_flags);
}

// This copies the glyph that Load_Glyph left in the slot into a separate FT_Glyph. The caller must
// free that copy with Done_Glyph().
FT_Error Get_Glyph(FT_GlyphSlot slot, FT_Glyph *aglyph) {
	return FT_Get_Glyph(slot, aglyph);
}

void Glyph_Get_CBox(FT_Glyph glyph, FT_UInt bbox_mode, FT_BBox *acbox) {
	FT_Glyph_Get_CBox(glyph, bbox_mode, acbox);
}

// When destroy is true, *pglyph is replaced by the stroked glyph and the old one is freed.
FT_Error Glyph_StrokeBorder(FT_Glyph *pglyph, FT_Stroker stroker, FT_Bool inside, FT_Bool destroy) {
	return FT_Glyph_StrokeBorder(pglyph, stroker, inside, destroy);
}

// When destroy is true, *the_glyph is replaced by a bitmap glyph, which still needs Done_Glyph().
FT_Error Glyph_To_Bitmap(FT_Glyph *the_glyph, FT_Render_Mode render_mode, FT_Vector *origin, FT_Bool destroy) {
	return FT_Glyph_To_Bitmap(the_glyph, render_mode, origin, destroy);
}

void Done_Glyph(FT_Glyph glyph) {
	FT_Done_Glyph(glyph);
}

FT_Error Stroker_New(FT_Library library, FT_Stroker *astroker) {
	return FT_Stroker_New(library, astroker);
}

void Stroker_Set(FT_Stroker stroker, FT_Fixed radius, FT_Stroker_LineCap line_cap, FT_Stroker_LineJoin line_join,
                 FT_Fixed miter_limit) {
	FT_Stroker_Set(stroker, radius, line_cap, line_join, miter_limit);
}

void Stroker_Done(FT_Stroker stroker) {
	FT_Stroker_Done(stroker);
}

} // namespace FreeType
} // namespace Graphics
