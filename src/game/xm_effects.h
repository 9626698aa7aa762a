// The channel operations that rows and ticks share: envelopes, vibratos, tremolo, tremor, the
// volume column, periods and the hand-over of a channel's state to its voice.
#pragma once

#include "xm_player.h"

struct XmEnvelope {
  const XmEnvelopePoint* points;
  int count, sustain, loopStart, loopEnd, type;
};

XmEnvelope XmVolumeEnvelope(const XmInstrument& inst);
XmEnvelope XmPanningEnvelope(const XmInstrument& inst);

// The channel's instrument, or an all-zero one when its index is not a loaded instrument.
const XmInstrument& XmChannelInstrument(const XmSong* song, const XmChannel& ch);
// The sample the channel's instrument maps its note index to (the empty sample if none).
XmSample* XmChannelSample(const XmSong* song, const XmChannel& ch);

int32_t XmAmigaPeriod(int finetune, int note);
int32_t XmClampPeriod(int64_t period);
void XmTonePortamento(XmChannel& ch);
void XmVibrato(XmChannel& ch);
void XmAdvanceVibrato(XmChannel& ch);
void XmAutoVibrato(XmChannel& ch, const XmInstrument& inst);
void XmTremolo(XmChannel& ch);
void XmTremor(XmChannel& ch);
void XmVolumeSlide(XmChannel& ch);
void XmEnvelopeStep(XmEnvelopeState& state, const XmEnvelope& env, bool keyReleased);
void XmEnvelopePosition(XmEnvelopeState& state, const XmEnvelope& env, int tick);
void XmEnvelopesAndFadeout(XmChannel& ch, const XmInstrument& inst);
void XmVolumeColumn(XmChannel& ch, uint8_t v);
void XmResetChannel(XmChannel& ch, const XmSample* sample);
void XmUpdateVoice(XmChannel& ch, XmSong* song);
