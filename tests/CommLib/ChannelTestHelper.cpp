int channelMain(int, char**) {
    return 2;
}
