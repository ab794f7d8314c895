// The X11 declarations the framework keeps behind this switch, in this file only.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "Janela.h"

bool estaNaTela (const juce::Component& componente)
{
    // A component that is not showing is never on screen; outside Linux and BSD that is the whole
    // answer.
    if (! componente.isShowing())
        return false;
#if JUCE_LINUX || JUCE_BSD
    auto* peer = componente.getPeer();
    auto* sistema = juce::XWindowSystem::getInstanceWithoutCreating();
    // Without a peer or the framework's X display the window cannot be asked about, so it counts
    // as on screen.
    if (peer == nullptr || sistema == nullptr || sistema->getDisplay() == nullptr)
        return true;
    // The framework's display is shared, so the query runs under its X lock.
    juce::XWindowSystemUtilities::ScopedXLock trava;
    XWindowAttributes atributos {};
    // A failed query is treated like a missing display: on screen.
    if (juce::X11Symbols::getInstance()->xGetWindowAttributes (sistema->getDisplay(), (::Window) (juce::pointer_sized_uint) peer->getNativeHandle(),
                                                               &atributos)
        == 0)
        return true;
    // IsViewable holds only while the window and all its ancestors are mapped, which catches a
    // host that hid or minimised its own window.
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
    // tentou makes the private connection be opened once, even if opening fails; coberta is the
    // last reported state of janela.
    bool tentou = false;
    bool coberta = false;

    ~Conexao()
    {
#if JUCE_LINUX || JUCE_BSD
        // The private connection is closed with the watch.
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
                // Flushed so the server starts reporting for the window now rather than with some
                // later request.
                x->xFlush (c.display);
                c.janela = janela;
                c.coberta = false;
            }
            // Drains what has already arrived without blocking, since xPending only counts queued
            // events; the last notice for the watched window wins, events for a window no longer
            // watched are dropped, and a partly covered window counts as not covered.
            while (x->xPending (c.display) > 0)
            {
                XEvent evento {};
                x->xNextEvent (c.display, &evento);
                if (evento.type == VisibilityNotify && evento.xvisibility.window == c.janela)
                    c.coberta = evento.xvisibility.state == VisibilityFullyObscured;
            }
        }
    }
    // If the connection could not be opened, coberta stays false and the answer is estaNaTela's.
    return estaNaTela (componente) && ! c.coberta;
#else
    return estaNaTela (componente);
#endif
}

RenderizadorDaJanela::RenderizadorDaJanela (const juce::Image& imagem, juce::Point<int> origem, const juce::RectangleList<int>& clip)
    : juce::LowLevelGraphicsSoftwareRenderer (imagem, origem, clip), alvo (imagem)
{
    // The base transform is the translation to the window's origin; the stack keeps at least this
    // one entry.
    pilha.push_back (juce::AffineTransform::translation (origem.toFloat()));
}

// Each as the renderer composes its own transform: a new one applies before the one in force.
void RenderizadorDaJanela::setOrigin (juce::Point<int> o)
{
    juce::LowLevelGraphicsSoftwareRenderer::setOrigin (o);
    pilha.back() = juce::AffineTransform::translation (o.toFloat()).followedBy (pilha.back());
}

void RenderizadorDaJanela::addTransform (const juce::AffineTransform& t)
{
    juce::LowLevelGraphicsSoftwareRenderer::addTransform (t);
    pilha.back() = t.followedBy (pilha.back());
}

void RenderizadorDaJanela::saveState()
{
    juce::LowLevelGraphicsSoftwareRenderer::saveState();
    // Each saved state gets a copy of the current transform, so changes made after it are undone
    // by restoreState.
    pilha.push_back (pilha.back());
}

void RenderizadorDaJanela::restoreState()
{
    juce::LowLevelGraphicsSoftwareRenderer::restoreState();
    // The bottom entry is never popped, so an unmatched restore leaves the origin transform.
    if (pilha.size() > 1)
        pilha.pop_back();
}

void RenderizadorDaJanela::beginTransparencyLayer (float opacity)
{
    juce::LowLevelGraphicsSoftwareRenderer::beginTransparencyLayer (opacity);
    pilha.push_back (pilha.back());
    // A layer pushes like a save and is counted, since drawing inside it goes to the layer's own
    // image.
    ++camadas;
}

void RenderizadorDaJanela::endTransparencyLayer()
{
    juce::LowLevelGraphicsSoftwareRenderer::endTransparencyLayer();
    if (pilha.size() > 1)
        pilha.pop_back();
    // Floored at 0 so an unmatched end cannot leave the count negative.
    camadas = std::max (0, camadas - 1);
}

juce::Image RenderizadorDaJanela::imagemAtual() const
{
    // Outside any layer it is the window's image; inside one it is invalid, so a caller can tell
    // the painter is not drawing into the window's pixels.
    return camadas == 0 ? alvo : juce::Image();
}

AparenciaDaJanela::AparenciaDaJanela() : anterior (&juce::LookAndFeel::getDefaultLookAndFeel())
{
    // Becomes the default at once, keeping the previous default to restore.
    juce::LookAndFeel::setDefaultLookAndFeel (this);
}

AparenciaDaJanela::~AparenciaDaJanela()
{
    // Restores only while it is still the default, so a look and feel installed since is not
    // replaced.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == this)
        juce::LookAndFeel::setDefaultLookAndFeel (anterior);
}

std::unique_ptr<juce::LowLevelGraphicsContext> AparenciaDaJanela::createGraphicsContext (const juce::Image& imagem, juce::Point<int> origem,
                                                                                         const juce::RectangleList<int>& clip)
{
    // Each context this makes is a tracking renderer, whose target image and transform the editor
    // can read.
    return std::make_unique<RenderizadorDaJanela> (imagem, origem, clip);
}
