// Effects stage: g_pDecoderRing → SoX "channels" and "rate" → g_pSoxRing, on the effects thread.
#include "ConversionTask.h"
#include "ConvRunState.h"

#include <sox.h>

#include <cstdio>
#include <cstdlib>

namespace {

// True only while a run exists and is still running; both chain callbacks check it so that a
// stopped run ends the SoX flow instead of waiting.
bool Running()
{
    return g_pConvProg && g_pConvProg->IsRunning();
}

// SoX pulls the chain's input here: the request is cut down to whole frames, and the callback
// waits while the decoder is still busy and the ring holds fewer samples than that. Example: 2
// channels and a count of 4097 read at most 4096. Once the decoder is idle, whatever is left is
// handed on, and a read of 0 ends the chain with SOX_EOF.
int InputDrain(sox_effect_t* effect, sox_sample_t* out, size_t* count)
{
    // A signal without a channel count is taken as one channel, which also keeps the modulo below
    // from dividing by zero.
    const unsigned channels = effect->out_signal.channels ? effect->out_signal.channels : 1;
    size_t want = *count - *count % channels;
    // The cap keeps the uint32_t cast at the read exact while staying a whole number of frames.
    if (want > 0xFFFFFFFFu) want = 0xFFFFFFFFu - 0xFFFFFFFFu % channels;
    *count = 0;
    if (!Running()) return SOX_EOF;
    while (g_pDecoderRing->Readable() < want && g_pDecoderBusy && g_pDecoderBusy->load()) {
        Sleep(1);
        if (!Running()) return SOX_EOF;
    }
    const uint32_t n = g_pDecoderRing->Read(out, uint32_t(want));
    *count = n;
    return n > 0 ? SOX_SUCCESS : SOX_EOF;
}

// As the chain's last effect, this copies every sample it gets into g_pSoxRing and produces none
// itself. It waits for room, but gives up once the encoder of the current task has ended, since
// that room would never come.
int OutputFlow(sox_effect_t*, const sox_sample_t* in, sox_sample_t*, size_t* inCount, size_t* outCount)
{
    *outCount = 0;
    if (!Running()) return SOX_EOF;
    const uint32_t n = uint32_t(*inCount);
    while (g_pSoxRing->Free() < n) {
        Sleep(1);
        if (!Running() || (g_pCurrentTask && g_pCurrentTask->EncoderGone())) return SOX_EOF;
    }
    if (g_pSoxRing->Write(in, n) != n) return SOX_EOF;
    return SOX_SUCCESS;
}

// SOX_EFF_MCHAN makes SoX hand the callbacks interleaved samples of all channels at once; the
// input handler has only a drain and the output handler only a flow.
sox_effect_handler_t g_inputHandler = {"input", nullptr, SOX_EFF_MCHAN, nullptr, nullptr, nullptr, InputDrain, nullptr, nullptr, 0};
sox_effect_handler_t g_outputHandler = {"output", nullptr, SOX_EFF_MCHAN, nullptr, nullptr, OutputFlow, nullptr, nullptr, nullptr, 0};

const sox_effect_handler_t* InputHandler() { return &g_inputHandler; }
const sox_effect_handler_t* OutputHandler() { return &g_outputHandler; }

// Adds one SoX effect with a single numeric option; false when SoX refuses it.
bool AddNumericEffect(sox_effects_chain_t* chain, const char* name, int value, sox_signalinfo_t* signal,
                      const sox_signalinfo_t* target)
{
    const sox_effect_handler_t* handler = sox_find_effect(name);
    if (!handler) return false;
    // sox_add_effect copies the effect into the chain, so the local struct is freed whether or not
    // it was added.
    sox_effect_t* effect = sox_create_effect(handler);
    if (!effect) return false;
    char option[16];
    std::snprintf(option, sizeof option, "%d", value);
    char* args[] = {option};
    bool ok = sox_effect_options(effect, 1, args) == SOX_SUCCESS &&
              sox_add_effect(chain, effect, signal, target) == SOX_SUCCESS;
    std::free(effect);
    return ok;
}

}  // namespace

BOOL CConversionTask::RunEffectsChain()
{
    CConvRunState* run = g_pConvProg;
    // Cleared again on every way out below, so the encoder can see that this producer is idle and
    // finish its last chunk.
    m_bEffecting = 1;
    // SoX's resampler needs the library's FFT tables, which only sox_init sets up; without it
    // the "rate" effect aborts the process. Once per process, never undone.
    static const int soxReady = sox_init();
    (void)soxReady;
    sox_effects_chain_t* chain = nullptr;
    try {
        sox_encodinginfo_t encoding = {};
        encoding.encoding = SOX_ENCODING_SIGN2;
        encoding.bits_per_sample = 32;
        encoding.compression = 0;
        encoding.reverse_bytes = sox_option_no;
        encoding.reverse_nibbles = sox_option_no;
        encoding.reverse_bits = sox_option_no;
        encoding.opposite_endian = sox_false;

        sox_signalinfo_t signal = {};
        // Each sox_add_effect changes `signal` to that effect's output, while `target` keeps the
        // source's format.
        signal.rate = double(uint32_t(m_nSrcRate));
        signal.channels = unsigned(m_nSrcChannels);
        signal.precision = 32;
        signal.length = SOX_UNKNOWN_LEN;
        signal.mult = nullptr;
        const sox_signalinfo_t target = signal;

        chain = sox_create_effects_chain(&encoding, &encoding);
        bool ok = chain != nullptr;
        if (ok) {
            sox_effect_t* input = sox_create_effect(InputHandler());
            ok = input && sox_add_effect(chain, input, &signal, &signal) == SOX_SUCCESS;
            std::free(input);
        }
        // Effects are added only where the format changes. Example: a 44100 Hz mono source going
        // to 48000 Hz stereo gets "channels 2" and then "rate 48000".
        if (ok && m_nOutChannels != m_nSrcChannels)
            ok = AddNumericEffect(chain, "channels", m_nOutChannels, &signal, &target);
        if (ok && m_nOutRate != m_nSrcRate) ok = AddNumericEffect(chain, "rate", m_nOutRate, &signal, &target);
        if (ok) {
            sox_effect_t* output = sox_create_effect(OutputHandler());
            ok = output && sox_add_effect(chain, output, &signal, &target) == SOX_SUCCESS;
            std::free(output);
        }
        if (!ok) {
            // Without its chain the encoder would get no samples at all: stop here.
            if (chain) sox_delete_effects_chain(chain);
            run->Fail(L"An error occurred while processing audio data");
            m_bEffecting = 0;
            return FALSE;
        }
        // In a split, the encoder thread starts only once the chain is built, so a failed chain
        // leaves no output file; in a join, the worker has already started it.
        if (run->m_nMode == CONV_MODE_SPLIT) StartStageThread(EncoderThread, TRUE);
        // This blocks until the input drain reports end of stream or the output stops the flow.
        sox_flow_effects(chain, nullptr, nullptr);
        sox_delete_effects_chain(chain);
    } catch (...) {
        run->Fail(L"An error occurred while processing audio data");
        m_bEffecting = 0;
        return FALSE;
    }
    m_bEffecting = 0;
    return TRUE;
}
