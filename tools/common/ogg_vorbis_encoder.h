// Encodes Ogg Vorbis in memory with libvorbisenc, for the tools that make sound files (the demo's
// assets) and for tests that need Ogg input without keeping binary fixtures.
#pragma once
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace corvane::tools {

// Every one of `channels` channels carries `samples` (-1..1) at `rate` samples a second, as one
// logical stream with serial number `serial`, at VBR `quality` (-0.1..1). Empty on failure.
inline std::vector<uint8_t> EncodeOggVorbis(const std::vector<float>& samples, int channels,
                                            long rate, float quality, int serial = 1,
                                            const char* title = nullptr) {
  std::vector<uint8_t> out;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
    vorbis_info_clear(&vi);
    return out;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  if (title) vorbis_comment_add_tag(&vc, "TITLE", title);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, serial);
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  ogg_page page;
  auto append = [&](const ogg_page& p) {
    out.insert(out.end(), p.header, p.header + p.header_len);
    out.insert(out.end(), p.body, p.body + p.body_len);
  };
  while (ogg_stream_flush(&os, &page)) append(page);
  // Samples go in by blocks, then the end of the stream; packets are drained after each step
  // until the last page is out.
  size_t done = 0;
  bool eos = false, ended = false;
  while (!eos) {
    const size_t n = std::min<size_t>(1024, samples.size() - done);
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (int c = 0; c < channels; ++c) std::copy_n(samples.begin() + long(done), n, buffer[c]);
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      done += n;
    } else if (!ended) {
      vorbis_analysis_wrote(&vd, 0);
      ended = true;
    } else if (vorbis_analysis_blockout(&vd, &vb) != 1) {
      break;  // everything is out
    } else {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet)) {
        ogg_stream_packetin(&os, &packet);
        while (ogg_stream_pageout(&os, &page)) {
          append(page);
          if (ogg_page_eos(&page)) eos = true;
        }
      }
    }
  }
  // A stream that never reached its end page is flushed as it is.
  while (!eos && ogg_stream_flush(&os, &page)) append(page);
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

}  // namespace corvane::tools
