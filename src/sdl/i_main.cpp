// Program entry: hands control to the engine's SDL main.
int SDL_main(int argc, char **argv);

int main(int argc, char **argv) { return SDL_main(argc, argv); }
