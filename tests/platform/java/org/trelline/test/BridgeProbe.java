package org.trelline.test;

/** Test-only view into libtrelline's host bridge (natives in libtrelline_bridge_probe). */
final class BridgeProbe {
    static {
        System.loadLibrary("trelline_bridge_probe");
    }

    private BridgeProbe() {}

    static native boolean isMultiplayer();

    static native int multiplayerPlayerIndex();

    static native boolean isUpdateRecieved();

    static native int recievedUpdateData();

    static native boolean shouldReconnect();

    static native void clearUpdate();

    static native int consumeMoves(int count);

    static native void removeSplashScreen();

    static native void removeSplashScreenFromNativeThreads(int threads, int callsEach);

    static native byte[] toUtf8(String text);

    static native String fromUtf8(byte[] utf8);
}
