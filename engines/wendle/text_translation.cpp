/*
 * Keeps the process-wide translation package factory, builds the lookup key for each family of
 * screen text, and checks whether a translated text can stand as a printf format for a fixed
 * number of int arguments.
 */
#include "text_translation.h"

#include <cstring>

namespace Olm {

namespace {
TranslationPackageFactory g_translationPackageFactory = nullptr;
} // namespace

void setTranslationPackageFactory(TranslationPackageFactory factory) {
	g_translationPackageFactory = factory;
}

TranslationPackageFactory translationPackageFactory() {
	return g_translationPackageFactory;
}

// For example, choice set 3 and label 1 give "scene_choices.3.1"; arguments a key does not use are
// ignored.
Common::String textTranslationKey(TextTranslationType type, uint a, uint b) {
	switch (type) {
	case kTextTranslationSceneChoice:
		return Common::String::format("scene_choices.%u.%u", a, b);
	case kTextTranslationMap:
		return Common::String::format("map.%u", a);
	case kTextTranslationGameOver:
		return Common::String::format("game_over.%u", a);
	case kTextTranslationSceneChoiceMove:
		return "system.scene_choice_move";
	default:
		return Common::String();
	}
}

// Any conversion outside "diuoxX" is rejected, and so is a lone '%' at the end, because it leaves
// p on the terminator. For example, "%05d%%" counts one conversion, while "%s" and "%*d" both
// fail. The `*p &&` guards matter because strchr also matches the terminator.
bool isSafeIntFormat(const char *format, int maxConversions) {
	int conversions = 0;
	for (const char *p = format; *p; p++) {
		if (*p != '%')
			continue;
		p++;
		if (*p == '%')
			continue;
		// Flags, width and precision, all literal digits; no '*' (it would take an argument).
		while (*p && strchr("-+ #0", *p))
			p++;
		while (*p >= '0' && *p <= '9')
			p++;
		if (*p == '.') {
			p++;
			while (*p >= '0' && *p <= '9')
				p++;
		}
		if (!*p || !strchr("diuoxX", *p))
			return false;
		if (++conversions > maxConversions)
			return false;
	}
	return true;
}

} // namespace Olm
