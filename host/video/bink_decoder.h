#ifndef VIDEO_BINK_DECODER_H
#define VIDEO_BINK_DECODER_H

#include "video/video_decoder.h"

namespace Video {

/** Bink films ("BIK" and a version letter): Bink video and Bink audio through FFmpeg. */
class BinkDecoder : public VideoDecoder {
public:
	BinkDecoder() : VideoDecoder("bink", "Bink") {}

protected:
	bool checkContainer(Common::SeekableReadStream &stream) const override;
};

} // namespace Video

#endif
