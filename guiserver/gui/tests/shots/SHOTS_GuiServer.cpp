/*
 * SHOTS_GuiServer: each dialog of the GUI server once, made from a client's
 * request text the way a connection thread hands it over (split, keys
 * read, posted to the MainWidget), then grabbed and closed.
 */
#include <string.h>

#include <deque>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScreen>

#include "DIALOGS.h"
#include "GUISRV.h"
#include "GUITEST.h"
#include "MainWidget.h"
#include "SHOTS.h"

namespace {

// Builds the list of dialog screenshots as callables that do their work when they are run. Each
// one parses a request text into a HELD record, posts it to one shared MainWidget, waits for the
// window of the wanted class, grabs it, deletes it and then releases the request. The records stay
// in a deque because the widget is handed pointers into them. The shots must run one after
// another, since the release step works on the newest record.
struct HELD {
  // Kept beside the request, so that any pointer into the text that the parser leaves in Req stays
  // valid.
  std::vector<char> Buf;
  GUISRV_REQUEST    Req;
  GUISRV_EMU_INFO   aEmu[GUISRV_MAX_EMU];
  GUISRV_CONN       Conn;
};

// Made at the first post and not at program start, because a widget may not be created before the
// QApplication exists.
MainWidget*      _pMain = nullptr;
// Adding to the end of a deque does not move its elements, so the addresses of Req and Conn
// already handed out stay good. A vector would move them when it grows.
std::deque<HELD> _aHeld;  // requests live as long as the program

/* Posts one request text; the object it made (the newest top-level widget
 * of that class), or null. */
template <class T>
T* _Post(const std::string& Msg, std::string* pError) {
  if (_pMain == nullptr) {
    // A fade time of zero, so that no picture depends on how far a fade has got.
    DIALOG_PopUpNotif::TEST_SetFadeMs(0);
    _pMain = new MainWidget();
    // Later shots post to this same widget, so it has to outlast the shot that created it.
    _pMain->setProperty(SHOTS_KEEP_PROPERTY, true);
  }
  _aHeld.emplace_back();
  HELD& h = _aHeld.back();
  memset(&h.Req, 0, sizeof(h.Req));
  memset(&h.Conn, 0, sizeof(h.Conn));
  h.Buf.assign(Msg.begin(), Msg.end());
  // The text ends in a NUL, but the size passed to the split below leaves it out.
  h.Buf.push_back(0);
  int Type = -1;
  const char* pKeys = nullptr;
  const char* pEnd = nullptr;
  // The order matters: parsing needs the type and the key range that a successful split fills in,
  // and || skips it when the split fails.
  if (GUISRV_SplitMessage(h.Buf.data(), (uint32_t)Msg.size(), &Type, &pKeys, &pEnd) != 0 ||
      GUISRV_ParseRequest(Type, pKeys, pEnd, &h.Req, h.aEmu) != 0) {
    *pError = "the request does not parse: " + Msg;
    return nullptr;
  }
  // The event is made before posting, so that the request is complete when the widget receives it;
  // _Release closes it.
  h.Req.hDone = SYS_EVENT_Create(1, 0);
  _pMain->PostRequest(&h.Req, &h.Conn);
  T* pFound = nullptr;
  // The window is made in answer to the post, so the search is repeated for up to ten seconds.
  guitest::tryUntil([&] {
    for (QWidget* p : QApplication::topLevelWidgets()) {
      T* t = qobject_cast<T*>(p);
      if (t != nullptr && t->isVisible()) {
        // The last visible match wins. This is sure to be the new window because each shot deletes
        // its own before the next one posts.
        pFound = t;
      }
    }
    return pFound != nullptr;
  }, 10000);
  if (pFound == nullptr) {
    *pError = "no window for: " + Msg;
  }
  return pFound;
}

/* After its window has gone: the last request's device array and event. */
void _Release() {
  // Takes the newest record, so it has to run before another _Post adds one.
  HELD& h = _aHeld.back();
  GUISRV_FreeRequest(&h.Req);
  SYS_CloseHandle(h.Req.hDone);
  // The record itself stays in the deque, so it should not keep a closed handle.
  h.Req.hDone = nullptr;
}

// The class has to be named by the caller, as it cannot be deduced from a lambda. A preparing
// lambda must capture nothing, or it does not convert to the plain function pointer.
template <class T>
SHOT _Shot(const char* sName, const char* sCheck, std::string Msg, void (*pfPrepare)(T*) = nullptr) {
  // Msg is captured by value because the callable runs long after _Shot has returned.
  return {sName, sCheck, [Msg, pfPrepare](QImage* pImage, QSize* pExpected, std::string* pError) {
            T* p = _Post<T>(Msg, pError);
            if (p == nullptr) {
              return false;
            }
            if (pfPrepare != nullptr) {
              pfPrepare(p);
            }
            bool Ok = SHOTS_ShowAndGrab(p, pImage, pExpected);
            // The window goes first, as it may use the request's data until it is destroyed.
            delete p;
            _Release();
            return Ok;
          }};
}

std::string _Emu(const std::string& Fields) {
  return "EmuInfo;" + Fields + ";";
}

}  // namespace

std::vector<SHOT> SHOTS_GuiServerGroup(void) {
  std::vector<SHOT> v;
  v.push_back(_Shot<DIALOG_MsgBox>(
      "msgbox", "question icon left of two text lines with a blue link; the check box \"Do not ask again\" checked; "
                "Yes and No at the right, No framed as the default",
      "0;Title;Erase chip?;Text;The whole flash of the target will be erased.\nSee https://www.example.com/erase "
      "first.;Flags;0x201;CheckBox;Do not ask again;IsChecked;1;Button0;Yes;Button1;No;"));
  v.push_back(_Shot<DIALOG_NoEmuUSB>(
      "connection-tunnel", "\"IP via tunnel\" chosen: the tunnel hint (serial number, nickname), Identifier 123456, "
                           "Tunnel server with the default host, Port 19020, Password as bullets; Yes and No centred",
      "5;Title;No Zelvo found on USB;Intro;No probe is connected over USB. Connect over the network?;",
      [](DIALOG_NoEmuUSB* p) {
        // Entry 1 is the tunnel, which brings up the extra rows.
        p->findChild<QComboBox*>()->setCurrentIndex(1);
        QList<QLineEdit*> Edits = p->findChildren<QLineEdit*>();
        for (QLineEdit* e : Edits) {
          // Finds the identifier without its label: the server and the port already have defaults,
          // and the password field is excluded by its echo mode. The break keeps the text out of
          // any further empty field.
          if (e->text().isEmpty() && e->echoMode() == QLineEdit::Normal) {
            e->setText("123456");
            break;
          }
        }
        for (QLineEdit* e : Edits) {
          if (e->echoMode() == QLineEdit::Password) {
            e->setText("secret");
          }
        }
      }));
  v.push_back(_Shot<DIALOG_RXIDCode>(
      "idcode-error", "31 hex digits typed; \"ID Code too short.\" in bold orange below the field; Hex checked; "
                      "OK greyed out, Cancel active",
      "10;Key;0123456789ABCDEF0123456789ABCDE;InputMode;0;"));
  v.push_back(_Shot<DIALOG_SelEmu>(
      "probes-usb", "two columns \"#\" and \"USB Identification\", three rows USB0..USB2, row 0 selected; the "
                    "generic probe picture at the left",
      "1;Title;Select a probe;" + _Emu("USBIdent\x80USB0\x80") + _Emu("USBIdent\x80USB1\x80") +
          _Emu("USBIdent\x80USB2\x80")));
  // Image names the picture separately from Product; the second probe has no nickname, so its cell
  // stays empty.
  v.push_back(_Shot<DIALOG_SelEmu>(
      "probes-normal", "the info text above four columns #, Product, S/N, Nickname; two probes; the picture of the "
                       "first probe's model",
      std::string("1;Title;Select a probe;Info;Several probes are connected. Select the one to use.;") +
          _Emu("Product\x80Zelvo PRO\x80SN\x80" "601000001\x80Nickname\x80" "bench\x80Image\x80Zelvo PRO\x80") +
          _Emu("Product\x80Zelvo BASE\x80SN\x80" "260100002\x80Image\x80Zelvo BASE\x80")));
  // HIF 2 selects the network columns. The second probe gives neither Nickname nor Image.
  v.push_back(_Shot<DIALOG_SelEmu>(
      "probes-network", "seven columns up to \"Ping\" (centred header) with \"250 us\" and \"1200 us\"; IP and MAC "
                        "addresses filled",
      std::string("1;Title;Probes on the network;HIF;2;") +
          _Emu("Product\x80Zelvo WIFI\x80SN\x80" "801000001\x80Nickname\x80lab\x80IPAddr\x80" "192.168.2.3\x80"
               "MACAddr\x80" "00:22:C7:01:02:03\x80PingUS\x80" "250\x80Image\x80Zelvo WIFI\x80") +
          _Emu("Product\x80Zelvo PRO\x80SN\x80" "601000002\x80IPAddr\x80" "192.168.2.7\x80MACAddr\x80"
               "00:22:C7:0A:0B:0C\x80PingUS\x80" "1200\x80")));
  std::string Devices = "6;Title;Target device;";
  for (const char* s : {"SIM-CM0", "SIM-CM4F", "SIM-CM7"}) {
    // The split literals keep the F of Flash, the C of Core and the leading digits out of the \x80
    // escapes before them.
    Devices += "DevInfo;Devicename\x80" + std::string(s) + "\x80Manufacturer\x80Sim\x80" "Flash\x80" "512 KB\x80" "Core\x80" "0x0E0000FF\x80;";
  }
  v.push_back(_Shot<DIALOG_DeviceList>("devices", "the kit's chooser titled \"Target device\" with three Sim devices, "
                                                  "the first selected; filter fields under the column titles",
                                       Devices));
  // The total agrees with the steps: 120 + 2146 + 1234 = 3500 ms, shown as 3.500s. Verify gets no
  // state, so its bar stays empty.
  v.push_back(_Shot<DIALOG_FlashProg>(
      "flashprog", "four steps: Compare and Erase full, Program at half with 1.234s, Verify empty; total 3.500s "
                   "beside the description; no close button in the title",
      "3;Action;Create;Title;Programming SIM-CM4F;Description;Programming flash;ProgBarStateComp;100;"
      "ProgBarStateErase;100;ProgBarStateProg;50;TimeMSComp;120;TimeMSErase;2146;TimeMSProg;1234;TimeMSSum;3500;"));
  v.push_back(_Shot<DIALOG_FWUpdate>(
      "fwupdate", "the info line, three log lines, \"Writing firmware\" left of \"60%\", the bar at 60 %, the check "
                  "box \"Restart the probe\" and an enabled OK",
      "4;Action;Create;Title;Firmware update;Info;Updating the firmware of probe 601000001;"
      "Log;Checking firmware...\nErasing...\nWriting...\n;CheckBox;Restart the probe;IsChecked;1;Button0;OK;"
      "Button0Enabled;1;ProgBarInfo;Writing firmware;ProgBarPcnt;60;ProgBarVal;60;ProgBarMin;0;ProgBarMax;100;"));
  // Written out instead of using _Shot, because the picture has to show where on the screen the
  // notification stands and not just its window.
  v.push_back({"notification", "the whole screen: the frameless notification (picture, bold title, line, text, small "
                               "second line, close cross) in the bottom-right corner, 10 pixels from both edges",
               [](QImage* pImage, QSize* pExpected, std::string* pError) {
                 // A time-out of -1 keeps it open, so it cannot vanish before the grab.
                 DIALOG_PopUpNotif* p = _Post<DIALOG_PopUpNotif>(
                     "8;Title;Flash programmed;Text;SIM-CM4F programmed and verified.;AddInfo;3.5 s;TimeoutMS;-1;",
                     pError);
                 if (p == nullptr) {
                   return false;
                 }
                 // The grab reads the screen and not the widget, so the window must really have
                 // been drawn there first.
                 guitest::waitUntilOnScreen(p);
                 guitest::settle();
                 *pImage = p->screen()->grabWindow(0).toImage();
                 *pExpected = pImage->size();
                 delete p;
                 _Release();
                 // The expected size was taken from the picture itself and will match it, so an
                 // empty grab has to be caught here.
                 return !pImage->isNull();
               }});
  return v;
}
