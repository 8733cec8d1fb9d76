#pragma once

#include <memory>

/** The X server's pointer, moved and pressed through the XTest extension as if by a user, so
    that a window of another toolkit instance (a hosted plug-in's editor) gets real events.
    In-process, without starting a tool: safe beside running threads.
*/
class XTestPointer
{
public:
    XTestPointer();
    ~XTestPointer();

    /** False when there is no display or it lacks XTest; then nothing moves. */
    bool isAvailable() const noexcept;

    void moveTo (int screenX, int screenY);
    void press();
    void release();

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};
