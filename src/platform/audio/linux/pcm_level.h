#pragma once

#include <QAudioFormat>
#include <QByteArrayView>

namespace kelvo {

// The peak level of interleaved PCM in dBFS: 0 for a full-scale sample, Amplitude::kSilence for
// digital silence or no samples.
double peakLevelDbfs(QByteArrayView pcm, QAudioFormat::SampleFormat format);

} // namespace kelvo
