#ifndef VIDEO_AVI_DECODER_H
#define VIDEO_AVI_DECODER_H

#include "video/video_decoder.h"

namespace Video {

/**
 * AVI films (RIFF "AVI "): every video and audio codec FFmpeg decodes in
 * that container (MS Video 1 and RLE, Cinepak, Indeo, MPEG-4 kinds, raw;
 * PCM, ADPCM, MP3).
 */
class AVIDecoder : public VideoDecoder {
public:
	AVIDecoder() : VideoDecoder("avi", "AVI") {}

protected:
	bool checkContainer(Common::SeekableReadStream &stream) const override;
};

} // namespace Video

#endif
