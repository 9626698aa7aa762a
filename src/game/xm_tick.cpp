// Song logic: the song's tick function. The first tick of a row decodes it for every channel
// (notes, instruments, volume column, effects); the other ticks run the continuing effects; each
// tick advances envelopes and vibratos and hands every channel's state to its voice.
#include <algorithm>

#include "xm_effects.h"

namespace {

// The order table maps the order position to a pattern number.
const XmPattern& CurrentPattern(const XmSong* s) { return s->patterns[s->orderTable[s->orderPosition]]; }

// Cells are stored row by row with cellChannels per row: row 5, channel 2, 8 stored channels gives
// cell 42.
const XmCell& CellOf(const XmSong* s, int channel) {
  const XmPattern& p = CurrentPattern(s);
  return p.cells[static_cast<size_t>(s->row) * s->cellChannels + channel];
}

// Flag bit 0 picks the linear table: 64 units per note, finetune halved. Note 48 with finetune 0
// gives 7680 - 3072 = 4608.
int TargetPeriod(const XmSong* s, const XmSample* sample, int note) {
  if (s->flags & 1) return 7680 - note * 64 - sample->finetune / 2;
  return XmAmigaPeriod(sample->finetune, note);
}

// First-tick part of the main effect. Most cases only store a nonzero parameter in a memory, so a
// zero parameter reuses the last one. jumped records that a position jump ran earlier in this row.
void RowEffect(XmSong* s, XmChannel& ch, const XmCell& cell, bool& jumped) {
  const int p = cell.parameter, x = p >> 4, y = p & 15;
  switch (cell.effect) {
    case 1:
      if (p) ch.portaUpMemory = static_cast<uint8_t>(p);
      break;
    case 2:
      if (p) ch.portaDownMemory = static_cast<uint8_t>(p);
      break;
    case 3:
      if (p) ch.portamentoSpeed = static_cast<uint8_t>(p);
      ch.portamentoTarget = ch.targetPeriod;
      // Tone portamento must not retrigger or jump to the new pitch: it slides toward the target
      // on later ticks.
      ch.pending &= ~(XM_UPDATE_TRIGGER | XM_UPDATE_FREQUENCY);
      break;
    case 4:
      if (p > 15) ch.vibratoSpeed = static_cast<uint8_t>(x);
      if (y) ch.vibratoDepth = static_cast<uint8_t>(y);
      XmVibrato(ch);
      break;
    case 5:
      ch.portamentoTarget = ch.targetPeriod;
      if (p) ch.volumeSlideMemory = static_cast<uint8_t>(p);
      ch.pending &= ~(XM_UPDATE_TRIGGER | XM_UPDATE_FREQUENCY);
      break;
    case 6:
      if (p) ch.volumeSlideMemory = static_cast<uint8_t>(p);
      XmVibrato(ch);
      break;
    case 7:
      if (p > 15) ch.tremoloSpeed = static_cast<uint8_t>(x);
      if (y) ch.tremoloDepth = static_cast<uint8_t>(y);
      break;
    case 8:
      ch.panning = p;
      ch.pending |= XM_UPDATE_PANNING;
      break;
    case 9:
      if (p) ch.sampleOffsetMemory = p;
      if (ch.voice && ch.sample) {
        // The offset counts in 256-sample units: 0x10 gives 4096. An offset past the loop end
        // gives no trigger, and the restart flag is set instead.
        const uint32_t offset = static_cast<uint32_t>(ch.sampleOffsetMemory) * 256;
        if (uint64_t(offset) < uint64_t(ch.sample->loopStart) + ch.sample->loopLength) {
          ch.voice->startOffset = offset;
        } else {
          ch.pending &= ~XM_UPDATE_TRIGGER;
          ch.pending |= XM_UPDATE_RESTART;
        }
      }
      break;
    case 10:
      if (p) ch.volumeSlideMemory = static_cast<uint8_t>(p);
      break;
    case 11:
      // A jump past the end of the order list goes to order 0.
      s->nextOrderPosition = p >= s->songLength ? 0 : p;
      s->nextRow = 0;
      jumped = true;
      break;
    case 12:
      ch.volume = p;
      ch.pending |= XM_UPDATE_VOLUME;
      break;
    case 13:
      // The parameter reads as two decimal digits: 0x12 gives row 12, and anything above 63 gives
      // row 0. The next order is only set if no position jump ran earlier in this row.
      s->nextRow = x * 10 + y;
      if (s->nextRow > 63) s->nextRow = 0;
      if (!jumped) s->nextOrderPosition = s->orderPosition + 1 >= s->songLength ? 0 : s->orderPosition + 1;
      break;
    case 14:
      switch (x) {
        case 1:
          if (y) ch.finePortaUpMemory = static_cast<uint8_t>(y);
          ch.period = XmClampPeriod(int64_t(ch.period) - ch.finePortaUpMemory * 4);
          break;
        case 2:
          if (y) ch.finePortaDownMemory = static_cast<uint8_t>(y);
          ch.period = XmClampPeriod(int64_t(ch.period) + ch.finePortaDownMemory * 4);
          break;
        case 4:
          ch.waveformControl = static_cast<uint8_t>((ch.waveformControl & 0xF0) | y);
          break;
        case 5:
          if (ch.sample && ch.sample != XmEmptySample()) ch.sample->finetune = static_cast<int8_t>(y);
          break;
        case 6:
          if (y) {
            // The first E6y with a nonzero y loads y and jumps back; each later one counts down
            // and jumps while nonzero. E62 thus plays the loop body 3 times. E60 marks the loop's
            // first row.
            ch.loopCounter = ch.loopCounter ? ch.loopCounter - 1 : y;
            if (ch.loopCounter) s->nextRow = ch.loopRow;
          } else {
            ch.loopRow = s->row;
          }
          break;
        case 7:
          ch.waveformControl = static_cast<uint8_t>((ch.waveformControl & 0x0F) | y << 4);
          break;
        case 8:
          ch.panning = y * 16;
          ch.pending |= XM_UPDATE_PANNING;
          break;
        case 10:
        case 11:
          if (y) ch.fineVolumeSlideMemory = static_cast<uint8_t>(y);
          ch.volume = std::clamp(ch.volume + (x == 10 ? 1 : -1) * ch.fineVolumeSlideMemory, 0, 64);
          ch.pending |= XM_UPDATE_VOLUME;
          break;
        case 14:
          // Adds y rows' worth of ticks to the current row; XmTick clears it when the row ends.
          s->patternDelayTicks = y * s->speed;
          break;
      }
      break;
    case 15:
      // Values up to 31 set the speed in ticks per row; larger values set the tempo.
      if (p > 31)
        XmSetTempo(s, p);
      else
        s->speed = p;
      break;
    case 16:
      s->globalVolume = std::min(p, 64);
      ch.pending |= XM_UPDATE_VOLUME;
      break;
    case 17:
      if (p) s->globalSlideMemory = static_cast<uint8_t>(p);
      break;
    case 21: {
      const XmInstrument& inst = XmChannelInstrument(s, ch);
      if (inst.volumeType & XM_ENV_ON) XmEnvelopePosition(ch.volumeEnvelope, XmVolumeEnvelope(inst), p);
      break;
    }
    case 25:
      if (p) ch.panningSlideMemory = static_cast<uint8_t>(p);
      break;
    case 27:
      if (p) {
        ch.retriggerVolume = static_cast<uint8_t>(x);
        ch.retriggerInterval = static_cast<uint8_t>(y);
      }
      break;
    case 29:
      if (p) {
        // Stored plus one: x + 1 ticks on, y + 1 ticks off.
        ch.tremorOn = static_cast<uint8_t>(x + 1);
        ch.tremorOff = static_cast<uint8_t>(y + 1);
      }
      XmTremor(ch);
      break;
    case 33:
      if (x == 1) {
        if (y) ch.extraFineUpMemory = static_cast<uint8_t>(y);
        // Steps of 1 period unit, against 4 for the fine slides E1x and E2x.
        ch.period = XmClampPeriod(int64_t(ch.period) - ch.extraFineUpMemory);
      } else if (x == 2) {
        if (y) ch.extraFineDownMemory = static_cast<uint8_t>(y);
        ch.period = XmClampPeriod(int64_t(ch.period) + ch.extraFineDownMemory);
      }
      break;
  }
}

// Decodes one row for each stored channel: note and instrument first, then the volume column, key
// release, envelopes, the first-tick effect, auto vibrato, and finally the hand-off to the voice.
void XmProcessRow(XmSong* s) {
  s->nextRow = -1;
  s->nextOrderPosition = -1;
  bool jumped = false;
  for (int c = 0; c < s->cellChannels; ++c) {
    XmChannel& ch = XmChannels()[c];
    const XmCell& cell = CellOf(s, c);
    // With tone portamento (3 or 5), the note and instrument do not change the channel's note,
    // instrument or sample; the note only sets the slide target.
    const bool porta = cell.effect == 3 || cell.effect == 5;
    const bool hasNote = cell.note >= 1 && cell.note <= 96;
    if (cell.instrument && !porta) ch.instrumentIndex = static_cast<uint8_t>(cell.instrument - 1);
    if (hasNote && !porta) ch.noteIndex = static_cast<uint8_t>(cell.note - 1);
    XmSample* sample = XmChannelSample(s, ch);
    if (!porta) ch.sample = sample;

    const int oldVolume = ch.volume, oldPanning = ch.panning, oldPeriod = ch.period;
    // When a tremolo run ends, its last offset is folded into the volume.
    if (ch.lastEffect == 7 && cell.effect != 7) ch.volume += ch.volumeOffset;
    ch.lastEffect = cell.effect;
    ch.volumeOffset = 0;
    ch.pending = 0;

    if (hasNote) {
      // Notes outside the 10 octaves the tables cover are held at their ends.
      ch.note = static_cast<uint8_t>(std::clamp(cell.note + sample->relativeNote - 1, 0, 118));
      ch.targetPeriod = TargetPeriod(s, sample, ch.note);
      if (!porta) {
        ch.period = ch.targetPeriod;
        ch.pending |= XM_UPDATE_TRIGGER;
      }
    }
    // Every row sends frequency and volume to the voice, even without a note.
    ch.pending |= XM_UPDATE_FREQUENCY | XM_UPDATE_VOLUME;
    ch.periodOffset = 0;

    if (cell.instrument) XmResetChannel(ch, sample);
    if (cell.volume) XmVolumeColumn(ch, cell.volume);
    if (cell.note == 255 || cell.effect == 20) ch.keyReleased = 1;

    const XmInstrument& inst = XmChannelInstrument(s, ch);
    XmEnvelopesAndFadeout(ch, inst);

    // Note delay (EDx): the row changes nothing on tick 0. Volume, period and panning go back to
    // their old values and no update is sent; the trigger happens in TickEffect on tick x.
    if (cell.effect == 14 && (cell.parameter >> 4) == 13) {
      ch.volume = oldVolume;
      ch.period = oldPeriod;
      ch.panning = oldPanning;
      ch.pending = 0;
    } else {
      RowEffect(s, ch, cell, jumped);
    }
    XmAutoVibrato(ch, inst);
    XmUpdateVoice(ch, s);
  }
}

// Effects on the ticks after the first, using the values the row stored.
void TickEffect(XmSong* s, XmChannel& ch, const XmCell& cell, const XmSample* sample) {
  const int p = cell.parameter, x = p >> 4, y = p & 15;
  switch (cell.effect) {
    case 0:
      if (p) {
        // Cycles 0, x, y semitones on ticks with remainders 0, 1 and 2. With 0x37 on tick 4, the
        // offset is 3 semitones: 192 units on the linear table, or the difference of two table
        // periods otherwise, with the note capped at 119.
        const int n = s->tick % 3 == 1 ? x : s->tick % 3 == 2 ? y : 0;
        if (s->flags & 1)
          ch.periodOffset = n * 64;
        else
          ch.periodOffset = XmAmigaPeriod(sample->finetune, std::min(ch.note + n, 119)) -
                            XmAmigaPeriod(sample->finetune, ch.note);
        ch.pending |= XM_UPDATE_FREQUENCY;
      }
      break;
    case 1:
      // Portamento up stops at period 56.
      ch.period = std::max(ch.period - ch.portaUpMemory * 4, 56);
      ch.pending |= XM_UPDATE_FREQUENCY;
      break;
    case 2:
      ch.period = XmClampPeriod(int64_t(ch.period) + ch.portaDownMemory * 4);
      ch.pending |= XM_UPDATE_FREQUENCY;
      break;
    case 3:
      XmTonePortamento(ch);
      break;
    case 4:
      XmVibrato(ch);
      XmAdvanceVibrato(ch);
      break;
    case 5:
      XmTonePortamento(ch);
      XmVolumeSlide(ch);
      break;
    case 6:
      XmVibrato(ch);
      XmAdvanceVibrato(ch);
      XmVolumeSlide(ch);
      break;
    case 7:
      XmTremolo(ch);
      break;
    case 10:
      XmVolumeSlide(ch);
      break;
    case 14:
      if (x == 9) {
        // Retrigger every y ticks; y = 0 never retriggers.
        if (y && s->tick % y == 0) ch.pending |= XM_UPDATE_TRIGGER | XM_UPDATE_FREQUENCY | XM_UPDATE_VOLUME;
      } else if (x == 12) {
        if (s->tick == y) {
          ch.volume = 0;
          ch.pending |= XM_UPDATE_VOLUME;
        }
      } else if (x == 13) {
        // For note delay, pending updates are dropped until tick y, so the voice keeps its old
        // note; on tick y the channel resets and triggers with the row's volume column.
        if (s->tick != y) {
          ch.pending = 0;
        } else {
          XmResetChannel(ch, sample);
          ch.period = ch.targetPeriod;
          ch.pending |= XM_UPDATE_FREQUENCY;
          if (cell.volume) XmVolumeColumn(ch, cell.volume);
          ch.pending |= XM_UPDATE_TRIGGER;
        }
      }
      break;
    case 17: {
      const int m = s->globalSlideMemory;
      // An up nibble wins over a down nibble.
      if (m >> 4)
        s->globalVolume = std::min(s->globalVolume + (m >> 4), 64);
      else
        s->globalVolume = std::max(s->globalVolume - (m & 15), 0);
      break;
    }
    case 25: {
      const int m = ch.panningSlideMemory;
      if (m >> 4)
        ch.panning = std::min(ch.panning + (m >> 4), 255);
      else
        ch.panning = std::max(ch.panning - (m & 15), 0);
      ch.pending |= XM_UPDATE_PANNING;
      break;
    }
    case 27:
      if (ch.retriggerInterval && s->tick % ch.retriggerInterval == 0) {
        // Volume change per retrigger: with volume 40, mode 6 gives 26 and mode 14 gives 60. Modes
        // 0 and 8 leave it unchanged, and the result is held to 0..64.
        int v = ch.volume;
        switch (ch.retriggerVolume) {
          case 1: v -= 1; break;
          case 2: v -= 2; break;
          case 3: v -= 4; break;
          case 4: v -= 8; break;
          case 5: v -= 16; break;
          case 6: v = v * 2 / 3; break;
          case 7: v = v / 2; break;
          case 9: v += 1; break;
          case 10: v += 2; break;
          case 11: v += 4; break;
          case 12: v += 8; break;
          case 13: v += 16; break;
          case 14: v = v * 3 / 2; break;
          case 15: v = v * 2; break;
          default: break;
        }
        if (ch.retriggerVolume != 0) {
          ch.volume = std::clamp(v, 0, 64);
          ch.pending |= XM_UPDATE_VOLUME;
        }
        ch.pending |= XM_UPDATE_TRIGGER;
      }
      break;
    case 29:
      XmTremor(ch);
      break;
  }
}

// The ticks after the first: continuing volume-column effects, then the main effect, then auto
// vibrato and the voice update.
void XmProcessTick(XmSong* s) {
  for (int c = 0; c < s->cellChannels; ++c) {
    XmChannel& ch = XmChannels()[c];
    const XmCell& cell = CellOf(s, c);
    XmSample* sample = XmChannelSample(s, ch);
    ch.volumeOffset = 0;
    ch.periodOffset = 0;
    ch.pending = 0;
    const XmInstrument& inst = XmChannelInstrument(s, ch);
    XmEnvelopesAndFadeout(ch, inst);
    const uint8_t v = cell.volume;
    // Volume-column values 0x60 and above are effects: slide down, slide up, vibrato, pan left,
    // pan right and tone portamento, by the high nibble.
    if (v >= 0x60) {
      const int n = v & 15;
      switch (v >> 4) {
        case 6:
          ch.volume = std::max(ch.volume - n, 0);
          ch.pending |= XM_UPDATE_VOLUME;
          break;
        case 7:
          ch.volume = std::min(ch.volume + n, 64);
          ch.pending |= XM_UPDATE_VOLUME;
          break;
        case 11:
          ch.vibratoDepth = static_cast<uint8_t>(n);
          XmVibrato(ch);
          XmAdvanceVibrato(ch);
          break;
        case 13:
          ch.panning = std::max(ch.panning - n, 0);
          ch.pending |= XM_UPDATE_PANNING;
          break;
        case 14:
          ch.panning = std::min(ch.panning + n, 255);
          ch.pending |= XM_UPDATE_PANNING;
          break;
        case 15:
          XmTonePortamento(ch);
          break;
      }
    }
    TickEffect(s, ch, cell, sample);
    XmAutoVibrato(ch, inst);
    XmUpdateVoice(ch, s);
  }
}

}  // namespace

// Tick 0 first applies any pending order and row, then decodes the row. If no effect chose the
// next row, the row after it follows, or past the pattern's end the next order.
void XmTick(XmSong* s) {
  if (s->tick != 0) {
    XmProcessTick(s);
  } else {
    if (s->nextOrderPosition >= 0) s->orderPosition = s->nextOrderPosition;
    if (s->nextRow >= 0) s->row = s->nextRow;
    // A jump or loop may name a row the new pattern does not have: it starts at its top.
    if (s->orderPosition >= s->songLength) s->orderPosition = 0;
    if (s->row >= CurrentPattern(s).rows) s->row = 0;
    XmProcessRow(s);
    if (s->nextRow < 0) {
      s->nextRow = s->row + 1;
      if (s->nextRow >= CurrentPattern(s).rows) {
        // Past the last order, play goes on at the song's restart position.
        s->nextOrderPosition = s->orderPosition + 1 >= s->songLength ? s->restartPosition : s->orderPosition + 1;
        s->nextRow = 0;
      }
    }
  }
  s->tick += 1;
  // A row lasts speed plus delay ticks: speed 6 with EE2 lasts 6 + 12 = 18 ticks.
  if (s->tick >= s->speed + s->patternDelayTicks) {
    s->patternDelayTicks = 0;
    s->tick = 0;
  }
}
