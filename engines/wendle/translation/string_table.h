#ifndef WENDLE_TRANSLATION_STRING_TABLE_H
#define WENDLE_TRANSLATION_STRING_TABLE_H

#include "common/hash-str.h"
#include "common/hashmap.h"
#include "common/str.h"

namespace Common {
class SeekableReadStream;
}

namespace Olm {

/**
 * Keyed texts of a translation package ("strings_<code>.yml") and of the
 * cinema labels. The format is an indented list of "key: value" lines:
 *
 *   system:
 *   <TAB>title_exit_confirm: "Quit?"
 *   scene_choices:
 *   <TAB>1:
 *   <TAB><TAB>2: Open the door
 *
 * A line with nothing after its colon opens a section; TABs (only TABs) give
 * the depth; entries are stored under their dotted path
 * ("scene_choices.1.2"). Values may be wrapped in double quotes and know the
 * escapes \n, \r (also a line feed), \t, \\, \" and \xHH. Lines that are
 * blank or begin with '#' are skipped. Keys are looked up ignoring case.
 *
 * A malformed table is fatal (error()): a package is installed by the user
 * and checked by its author, so a broken one is refused outright rather than
 * shown half translated.
 */
class TextStringTable {
public:
	/**
	 * Replaces the table with the texts of `stream`, which it takes and deletes.
	 * A null stream returns false and leaves the table as it was.
	 */
	bool load(Common::SeekableReadStream *stream);

	/**
	 * The text for `key`, or null when absent. An empty text is "" (callers
	 * treat it as absent). Valid until the next load or the table's end.
	 */
	const char *getString(const Common::String &key) const;

	void clear() { _strings.clear(); }
	bool empty() const { return _strings.empty(); }
	size_t size() const { return _strings.size(); }

	typedef Common::HashMap<Common::String, Common::String, Common::IgnoreCase_Hash, Common::IgnoreCase_EqualTo>
	    StringMap;
	const StringMap &entries() const { return _strings; }

private:
	StringMap _strings;
};

/** Decodes one value as the table stores it: outer quotes off, escapes resolved (fatal on a bad \x). */
Common::String decodeStringTableValue(const Common::String &value);

} // namespace Olm

#endif
