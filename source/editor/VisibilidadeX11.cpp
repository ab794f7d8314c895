// The only file that reaches into the framework's internal X11 layer (its `XWindowSystem`, `X11Symbols` and
// the X11 declarations it keeps behind JUCE_GUI_BASICS_INCLUDE_XHEADERS). The framework does not say whether
// a window it did not make (a host's) is unmapped or wholly covered; the X server does, to whoever asks.
// On a framework without that layer (another platform, or a JUCE whose internals moved), the functions
// below fall back to `isShowing`: the editor still works and draws the same, only the saving of frames
// while its window cannot be seen is lost.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "Visibilidade.h"

bool estaNaTela (const juce::Component& componente)
{
    if (! componente.isShowing())
        return false;
#if JUCE_LINUX || JUCE_BSD
    auto* peer = componente.getPeer();
    auto* sistema = juce::XWindowSystem::getInstanceWithoutCreating();
    if (peer == nullptr || sistema == nullptr || sistema->getDisplay() == nullptr)
        return true;
    juce::XWindowSystemUtilities::ScopedXLock trava;
    XWindowAttributes atributos {};
    if (juce::X11Symbols::getInstance()->xGetWindowAttributes (sistema->getDisplay(), (::Window) (juce::pointer_sized_uint) peer->getNativeHandle(),
                                                               &atributos)
        == 0)
        return true;
    return atributos.map_state == IsViewable;
#else
    return true;
#endif
}

struct Vigia::Conexao
{
#if JUCE_LINUX || JUCE_BSD
    ::Display* display = nullptr; // ours: its events are ours alone, and reading them never waits
    ::Window janela = 0;          // the window whose visibility it asked for
#endif
    bool tentou = false;
    bool coberta = false;

    ~Conexao()
    {
#if JUCE_LINUX || JUCE_BSD
        if (display != nullptr)
            juce::X11Symbols::getInstance()->xCloseDisplay (display);
#endif
    }
};

Vigia::Vigia() : conexao (std::make_unique<Conexao>()) {}
Vigia::~Vigia() = default;

bool Vigia::coberta() const
{
    return conexao->coberta;
}

bool Vigia::naTela (const juce::Component& componente)
{
#if JUCE_LINUX || JUCE_BSD
    auto& c = *conexao;
    auto* peer = componente.getPeer();
    auto* sistema = juce::XWindowSystem::getInstanceWithoutCreating();
    if (peer != nullptr && sistema != nullptr && sistema->getDisplay() != nullptr)
    {
        auto* x = juce::X11Symbols::getInstance();
        if (! c.tentou)
        {
            // The same server as the framework's connection.
            c.tentou = true;
            c.display = x->xOpenDisplay (DisplayString (sistema->getDisplay()));
        }
        const auto janela = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
        if (c.display != nullptr && janela != 0)
        {
            if (janela != c.janela)
            {
                // A new window (or the first): nothing is known of it until the server says so.
                x->xSelectInput (c.display, janela, VisibilityChangeMask);
                x->xFlush (c.display);
                c.janela = janela;
                c.coberta = false;
            }
            while (x->xPending (c.display) > 0)
            {
                XEvent evento {};
                x->xNextEvent (c.display, &evento);
                if (evento.type == VisibilityNotify && evento.xvisibility.window == c.janela)
                    c.coberta = evento.xvisibility.state == VisibilityFullyObscured;
            }
        }
    }
    return estaNaTela (componente) && ! c.coberta;
#else
    return estaNaTela (componente);
#endif
}
