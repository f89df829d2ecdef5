// Exiv2 0.27's XMP decoding and encoding on several threads at once: every
// packet decodes as it does alone, whatever the other threads decode or
// encode meanwhile, including packets that name a namespace with another
// prefix than the XMP toolkit gives it and packets with namespaces Exiv2 has
// never seen.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <exiv2/exiv2.hpp>

#include "imilib/exiv2compat.h"
#include "imilib/imiinit.h"

namespace fs = std::filesystem;

namespace {

const fs::path kCorpus = ORVELLA_CORPUS_DIR;

// The answer of a decode and what it read, or the exception it threw.
std::string Describe(const std::string& packet)
{
    std::ostringstream text;
    try {
        Exiv2::XmpData data;
        text << Exiv2::XmpParser::decode(data, packet) << "\n";
        for (const Exiv2::Xmpdatum& datum : data)
            text << datum.key() << "=" << datum.toString() << "\n";
    } catch (const std::exception& e) {
        text << "exception " << e.what() << "\n";
    }
    return text.str();
}

std::string Packet(const std::string& declarations, const std::string& properties)
{
    return "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
           "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' " +
           declarations + ">" + properties + "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

// The XMP packets of the corpus, and packets made to change the toolkit's
// namespace tables: the xmp namespace under its old prefix xap, Dublin Core
// under a prefix of its own, namespaces unknown to Exiv2 (each under a prefix
// another one uses too), a default namespace, and packets that fail.
std::vector<std::string> Packets()
{
    std::vector<std::string> packets = {
        Packet("xmlns:xap='http://ns.adobe.com/xap/1.0/'",
               "<xap:Rating>3</xap:Rating><xap:Label>Red</xap:Label>"),
        Packet("xmlns:xmp='http://ns.adobe.com/xap/1.0/'", "<xmp:Rating>4</xmp:Rating>"),
        Packet("xmlns:d='http://purl.org/dc/elements/1.1/'",
               "<d:subject><rdf:Bag><rdf:li>one</rdf:li><rdf:li>two</rdf:li></rdf:Bag></d:subject>"
               "<d:title><rdf:Alt><rdf:li xml:lang='x-default'>T</rdf:li></rdf:Alt></d:title>"),
        Packet("xmlns:dc='http://purl.org/dc/elements/1.1/'",
               "<dc:subject><rdf:Bag><rdf:li>three</rdf:li></rdf:Bag></dc:subject>"),
        Packet("xmlns:own='http://example.com/orvella/first/'", "<own:Note>first</own:Note>"),
        Packet("xmlns:own='http://example.com/orvella/second/'",
               "<own:Note>second</own:Note><own:Tags><rdf:Seq><rdf:li>a</rdf:li></rdf:Seq></own:Tags>"),
        Packet("xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/'",
               "<photoshop:City xmlns='http://example.com/orvella/default/'>Here</photoshop:City>"),
        Packet("xmlns:xmp='http://ns.adobe.com/xap/1.0/'",
               "<xmp:Rating>5</xmp:Rating><xmp:Rating>6</xmp:Rating>"),
        // Declarations in words only, and one written with a reference.
        Packet("xmlns:xmp = \"http://ns.adobe.com/xap/1.0/\"",
               "<!-- xmlns:xmp='http://example.com/orvella/not/' --><xmp:Label>xmlns:dc='x'</xmp:Label>"),
        Packet("xmlns:pdf='http&#58;//ns.adobe.com/pdf/1.3/'", "<pdf:Keywords>k</pdf:Keywords>"),
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF",
    };
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(kCorpus, ec)) {
        if (!entry.is_regular_file())
            continue;
        try {
            const IMILib::ExivImagePtr image = Exiv2::ImageFactory::open(entry.path().string());
            image->readMetadata();
            if (!image->xmpPacket().empty())
                packets.push_back(image->xmpPacket());
        } catch (const std::exception&) {
        }
    }
    return packets;
}

TEST(XmpToolkitLockTest, PacketsDecodeOnManyThreadsAsOnOne)
{
    IMILib::ImiLibInitialize();
    ASSERT_TRUE(IMILib::ImiIsXmpToolkitGuarded());
    const std::vector<std::string> packets = Packets();
    std::vector<std::string> expected;
    for (const std::string& packet : packets)
        expected.push_back(Describe(packet));
    // The packet that renames the xmp namespace reads as Exiv2's xmp keys,
    // and the other one as well: the toolkit's tables change under the
    // threads all the time.
    ASSERT_EQ(expected[0], "0\nXmp.xmp.Rating=3\nXmp.xmp.Label=Red\n");
    ASSERT_EQ(expected[1], "0\nXmp.xmp.Rating=4\n");
    // Without the corpus beside the checkout the packets made here do alone.
    if (fs::is_directory(kCorpus)) {
        ASSERT_EQ(expected.back().substr(0, 2), "0\n") << "the corpus has no XMP";
    }

    // What an encode writes decodes back to what it was made from.
    Exiv2::XmpData encoded;
    ASSERT_EQ(Exiv2::XmpParser::decode(encoded, packets[2]), 0);
    std::string written;
    ASSERT_EQ(Exiv2::XmpParser::encode(written, encoded), 0);
    const std::string rewritten = Describe(written);

    constexpr int kThreads = 8;
    constexpr int kRounds = 6;
    std::atomic<int> ready{0};
    std::atomic<int> wrong{0};
    std::vector<std::string> firstWrong(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ++ready;
            while (ready.load() < kThreads)
                std::this_thread::yield();
            for (int round = 0; round < kRounds; ++round) {
                for (std::size_t k = 0; k < packets.size(); ++k) {
                    // Each thread in its own order; one of them writes as well.
                    const std::size_t i = (k * 7 + static_cast<std::size_t>(t * 5 + round)) % packets.size();
                    if (t == 0 && k % 4 == 0) {
                        std::string packet;
                        if (Exiv2::XmpParser::encode(packet, encoded) != 0 || Describe(packet) != rewritten)
                            ++wrong;
                    }
                    const std::string got = Describe(packets[i]);
                    if (got != expected[i] && wrong++ == 0)
                        firstWrong[static_cast<std::size_t>(t)] =
                            "packet " + std::to_string(i) + ":\n" + got + "instead of\n" + expected[i];
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::string first;
    for (const std::string& text : firstWrong)
        first += text;
    EXPECT_EQ(wrong.load(), 0) << first;
}

} // namespace
