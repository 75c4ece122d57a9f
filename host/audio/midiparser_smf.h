#ifndef AUDIO_MIDIPARSER_SMF_H
#define AUDIO_MIDIPARSER_SMF_H

#include "audio/midiparser.h"
#include <string>
#include <vector>

/**
 * Standard MIDI Files: an "MThd" chunk (format, track count, division in
 * pulses per quarter note; SMPTE divisions are refused) and "MTrk" chunks of
 * delta-timed events with running status, meta events and sysex packets.
 *
 * loadMusic() decodes every track once into the parser's own buffer of
 * checked events. Format 0 and 1 songs become one track, format 1 tracks
 * merged on one time line (at equal times in track order), ending with the
 * longest track; each track of a format 2 file stays its own track.
 *
 * Damaged tracks: a chunk longer than the file is cut at the file's end; a
 * delta time longer than four bytes, an event or sysex running past the
 * track, a data byte without a running status, an unknown status byte or a
 * sysex packet that does not end with F7 ends the track there. The song
 * plays up to that point and then stops with a warning (it does not loop).
 * A file that is not an SMF at all is refused: loadMusic() returns false.
 */
class MidiParser_SMF : public MidiParser {
public:
	explicit MidiParser_SMF(int8 source = -1) : MidiParser(source) {}

	bool loadMusic(const byte *data, uint32 size) override;
	void unloadMusic() override;

protected:
	void parseNextEvent(EventInfo &info) override;

private:
	struct Event;
	/**
	 * Appends the events of one file track, ending with an end of track
	 * (marked as a break when the track is damaged); false when damaged.
	 */
	bool decodeTrack(const byte *data, uint32 size, bool truncated, int index, std::vector<Event> &events,
	                 uint32 fileOffset, std::string &damage);
	/** Writes `events` (sorted by tick) as one playable track. */
	void encodeTrack(const std::vector<Event> &events, const byte *file, const std::string &damage);

	/** The playable tracks in the parser's own encoding (see the .cpp). */
	std::vector<std::vector<byte>> _trackData;
	/** Per playable track: offset of the end of track where damaged data stops it (or −1), and why. */
	std::vector<int64> _damageAt;
	std::vector<std::string> _damageWhat;
};

#endif
