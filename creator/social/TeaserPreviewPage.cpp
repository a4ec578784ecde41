/*
 * Builds a single HTML page that plays the teaser WAV and draws a moving picture in time with it.
 * The audio is analysed here in advance into a table of small records, which is embedded in the
 * page as Base64 text. The script in the page then picks the record that belongs to the player's
 * current time. C++ and script share the record layout and the names of the drawing modes, so a
 * change on one side needs the same change on the other.
 */
#include "creator/social/TeaserPreviewPage.h"

#include "creator/social/SocialExportProfile.h"

#include <array>
#include <cmath>
#include <vector>

namespace
{
constexpr int blockSize = 256;
constexpr int spectrumBins = 32;
constexpr int waveformPoints = 64;
// The player script repeats this layout as plain numbers: records of 96 bytes, spectrum at 0 to 31
// and waveform at 32 to 95.
constexpr int bytesPerFrame = spectrumBins + waveformPoints;
constexpr double maximumFrames = 6000.0;

uint8_t toByte (double value)
{
    // The limit comes before the narrowing, because 256 cast straight to a byte would wrap to 0.
    // Halves round away from zero, so 127.5 becomes 128.
    return (uint8_t) juce::jlimit<long long> (0, 255, std::llround (value));
}

// cos and sin of bins 1..32 over one block, taken in double and kept as float.
struct DftTables
{
    // Row 0 holds bin 1, so the constant offset of the signal has no row. For b 0 and j 64 the
    // angle is a quarter turn: cosine about 0, sine 1.
    DftTables()
    {
        for (int b = 0; b < spectrumBins; ++b)
            for (int j = 0; j < blockSize; ++j)
            {
                const double angle = (b + 1) * juce::MathConstants<double>::twoPi * j / blockSize;
                cosine[(size_t) b][(size_t) j] = (float) std::cos (angle);
                sine[(size_t) b][(size_t) j] = (float) std::sin (angle);
            }
    }

    std::array<std::array<float, blockSize>, spectrumBins> cosine {}, sine {};
};

// %ASPECT% is a placeholder that buildTeaserPreviewHtml replaces with a ratio such as 16 / 9.
const char* const styleSheet = "<style>html,body{margin:0;background:#040519;color:#f4ebff;font-family:system-ui}"
                               "main{width:min(100vw,100vh);aspect-ratio:%ASPECT%;margin:auto;position:relative;"
                               "background:linear-gradient(145deg,#040519,#190f46);overflow:hidden}"
                               "canvas{width:100%;height:100%}"
                               "section{position:absolute;inset:6% 8%;text-align:center;pointer-events:none}"
                               "h1{font-size:clamp(28px,7vw,72px);margin:0}"
                               "p{color:#12e5ed;font-weight:700}"
                               "audio{position:absolute;left:8%;right:8%;bottom:8%;width:84%;pointer-events:auto}</style>";

// The player: indexes the embedded table at the audio's current time and draws the chosen style.
const char* const playerScript =
        "let data=new Uint8Array(32),wave=new Uint8Array(64).fill(128);"
        "function rings(t,e){g.strokeStyle='#12e5ed';g.lineWidth=S*0.0074;g.shadowBlur=S*0.046;g.shadowColor='#ff23c5';"
        "g.beginPath();for(let i=0;i<=320;i++){const q=2*Math.PI*i/320,"
        "r=S*(0.278+0.074*Math.sin(7*q+t/450)+0.093*e*Math.sin(19*q-t/180)),x=CX+r*Math.cos(q),y=CY+r*Math.sin(q);"
        "if(i)g.lineTo(x,y);else g.moveTo(x,y);}g.closePath();g.stroke();}"
        "function spectrum(){g.shadowBlur=0;const w=W/48;for(let i=0;i<48;i++){const d=data[i%data.length],"
        "v=(d?d:20)/255,h=S*(0.17+0.72*v);g.fillStyle=i%3===0?'rgba(18,229,237,.3)':'rgba(124,55,255,.25)';"
        "g.fillRect(i*w,CY-h/2,w*0.8,h);}}"
        "function vector(t){g.strokeStyle='#ff23c5';g.lineWidth=S*0.0046;g.shadowBlur=S*0.039;g.shadowColor='#12e5ed';"
        "g.beginPath();for(let i=0;i<256;i++){const p=wave[i%64],q=wave[(i+16)%64],u=(p===undefined?128:p)/128-1,"
        "v=(q===undefined?128:q)/128-1,x=CX+0.36*S*u,y=CY+0.48*S*v+0.032*S*Math.sin(t/900+i/18);"
        "if(i)g.lineTo(x,y);else g.moveTo(x,y);}g.stroke();}"
        "function draw(t){requestAnimationFrame(draw);"
        "const o=Math.max(0,Math.min(analysisFrames-1,Math.floor(a.currentTime/analysisHop)))*96;"
        "data=analysis.subarray(o,o+32);wave=analysis.subarray(o+32,o+96);"
        "let s=0;for(const d of data)s+=d;const e=data.length?s/data.length/255:0;"
        "g.clearRect(0,0,W,H);if(mode==='spectral')spectrum();else if(mode==='vector')vector(t);else rings(t,e);}"
        "draw(0)";
} // namespace

namespace vortisane
{
juce::String escapeHtml (const juce::String& text)
{
    // Replacing the ampersand later would escape the ampersands that the other replacements
    // insert.
    return text.replace ("&", "&amp;").replace ("<", "&lt;").replace (">", "&gt;").replace ("\"", "&quot;").replace ("'", "&#39;");
}

juce::String buildTeaserAnalysisScript (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    // Built at the first call and then only read, so later exports skip the 8192 cosines and
    // sines.
    static const DftTables tables;

    const int64_t n = audio.getNumSamples();
    const int channels = audio.getNumChannels();
    // A silent buffer skips the mixing and keeps x at zero, which gives spectrum bytes of 0 and
    // waveform bytes of 128.
    const bool silent = channels == 0 || audio.hasBeenCleared();

    // The larger hop wins. 30 s at 44100 Hz compares 220.5 with 4410 and gives 300 frames; beyond
    // 600 s the frame limit takes over and the frames move further apart.
    const double idealHop = std::ceil (juce::jmax ((double) n / maximumFrames, sampleRate / 10.0));
    // Casting an infinite or NaN value to an integer is undefined, and a hop of 0 would divide by
    // zero on the next line.
    const int64_t hop = std::isfinite (idealHop) ? juce::jmax<int64_t> (1, (int64_t) idealHop) : 1;
    // Rounds up, so a last partial hop gets its own frame. With no samples and a hop above 1, -1 /
    // hop is 0 and one silent frame remains.
    const int64_t frames = (n - 1) / hop + 1;

    std::vector<uint8_t> table ((size_t) (frames * bytesPerFrame));
    std::array<float, blockSize> x {};

    for (int64_t f = 0; f < frames; ++f)
    {
        const int64_t start = f * hop;
        x.fill (0.0f);

        if (! silent)
            for (int channel = 0; channel < channels; ++channel)
            {
                const float* samples = audio.getReadPointer (channel);

                // A block that runs past the end keeps the zeros from the fill above as padding.
                for (int j = 0; j < blockSize && start + j < n; ++j)
                    x[(size_t) j] += samples[start + j] / (float) channels;
            }

        auto* record = table.data() + f * bytesPerFrame;

        // Takes every fourth sample, the last at 252. Levels of -1, 0 and 1 become 0, 128 and 255.
        for (int k = 0; k < waveformPoints; ++k)
            record[spectrumBins + k] = toByte ((x[(size_t) (4 * k)] * 0.5 + 0.5) * 255.0);

        for (int b = 0; b < spectrumBins; ++b)
        {
            float re = 0.0f, im = 0.0f;

            for (int j = 0; j < blockSize; ++j)
            {
                re += x[(size_t) j] * tables.cosine[(size_t) b][(size_t) j];
                im += x[(size_t) j] * tables.sine[(size_t) b][(size_t) j];
            }

            // A full-scale sine on a bin sums to about 128, hence the divisor. The square root
            // lifts quiet bins: a level of 0.04 becomes 0.2 and is stored as 51 instead of 10.
            record[b] = toByte (std::sqrt (std::hypot (re, im) / 128.0) * 255.0);
        }
    }

    return "const analysisHop=" + juce::String ((double) hop / sampleRate, 12) + ",analysisFrames=" + juce::String (frames)
            + ",analysis=Uint8Array.from(atob('" + juce::Base64::toBase64 (table.data(), table.size()) + "'),x=>x.charCodeAt(0));";
}

juce::String buildTeaserPreviewHtml (const SocialExportOptions& options, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    const auto title = escapeHtml (options.title.isNotEmpty() ? options.title : juce::String ("VORTISANE"));
    const auto [width, height] = socialPictureSize (options.aspect);
    const char* aspectRatio = options.aspect == 1 ? "1 / 1" : options.aspect == 2 ? "16 / 9" : "9 / 16";
    // These words must match the comparisons in the player script, where any other word falls back
    // to the rings.
    const char* mode = options.background == 1 ? "spectral" : options.background == 2 ? "vector" : "rings";

    juce::String page;
    // The audio and canvas elements stand before the script that looks them up, and the constants
    // stand before the player, whose last statement draws at once.
    page << "<!doctype html><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width\"><title>" << title << "</title>"
         << juce::String (styleSheet).replace ("%ASPECT%", aspectRatio) << "<main><canvas></canvas><section><h1>" << title << "</h1><p>"
         << escapeHtml (options.creator) << "</p></section><audio controls src=\"vortisane-teaser.wav\"></audio></main>"
         << "<script>"
         << "const a=document.querySelector('audio'),c=document.querySelector('canvas'),g=c.getContext('2d');"
         << "const W=" << width << ",H=" << height << ",S=Math.min(W,H),CX=W/2,CY=H/2;c.width=W;c.height=H;"
         << buildTeaserAnalysisScript (audio, sampleRate) << "const mode='" << mode << "';" << playerScript << "</script>";
    return page;
}
} // namespace vortisane
