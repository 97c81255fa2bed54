/* SimHost: the second process of the attach tests, "simhost" beside the
 * test program holding a simulated probe whose Quorl telnet server listens
 * on a free port. The target is a terminal: up channel 0 echoes down
 * channel 0 after the chunks it starts with; its block lies at 0x20000100.
 *
 *   SimHost H(R"("quorl_telnet_refuse": "busy")");  ASSERT_TRUE(H.Start());
 *   std::vector<std::string> v = H.TraceWith("{\"telnet\":\"config\"");
 */
#ifndef QVIEW_TESTHOST_H
#define QVIEW_TESTHOST_H

#include <string>
#include <vector>

#include "TESTSUPPORT.h"
#include "TESTSUPPORT_NET.h"

class SimHost {
 public:
  explicit SimHost(const std::string& sLibraryKeys = "", const std::string& sChunks = "\"48656c6c6f0d0a\"", int AtPort = 0)
      : m_Tmp("qv_simhost_"), Port(AtPort != 0 ? AtPort : TestFreeTcpPort()) {
    std::string sLib = "{\"quorl_telnet_port\": 0" + (sLibraryKeys.empty() ? std::string() : ", " + sLibraryKeys) + "}";
    m_Tmp.Write("config.json",
                "{\"library\": " + sLib + ", \"probes\": [{\"serial\": 123456}], \"targets\": {\"board1\": "
                "{\"core\": \"virtual\", \"activities\": [{\"kind\": \"quorl_terminal\", \"ram\": [\"0x20000100\", 2048],"
                " \"period_us\": 1000, \"up\": [{\"name\": \"Terminal\", \"size\": 512, \"chunks\": [" + sChunks +
                "], \"echo_from\": 0}, {\"name\": \"Data\", \"size\": 1024, \"stream\": {\"bytes_per_period\": 50}}],"
                " \"down\": [{\"name\": \"Terminal\", \"size\": 16}]}]}}}");
  }
  /* Starts simhost and waits for its READY line. */
  bool Start() {
    bool Ok = m_Peer.Start({std::string(ZELVO_BIN_DIR) + "/simhost", "--port", std::to_string(Port), "--go"},
                           {"SIMPROBE_CONFIG=" + m_Tmp.Path("config.json"), "SIMPROBE_TRACE=" + m_Tmp.Path("trace.jsonl")});
    return Ok && m_Peer.ReadLine(10000) == "READY " + std::to_string(Port);
  }
  /* Ends it: at once (killed), or by closing its input. */
  int Kill() { return m_Peer.Stop(0); }
  int Stop() { return m_Peer.Stop(3000); }
  std::vector<std::string> TraceWith(const std::string& s) const {
    std::vector<std::string> v;
    std::string sAll = TestReadFile(m_Tmp.Path("trace.jsonl"), "");
    size_t At = 0;
    while (At < sAll.size()) {
      size_t End = sAll.find('\n', At);
      std::string l = sAll.substr(At, End == std::string::npos ? std::string::npos : End - At);
      if (l.find(s) != std::string::npos) {
        v.push_back(l);
      }
      At = End == std::string::npos ? sAll.size() : End + 1;
    }
    return v;
  }

 private:
  TestTempFolder m_Tmp;

 public:
  int Port;

 private:
  TestPeer m_Peer;
};

#endif
